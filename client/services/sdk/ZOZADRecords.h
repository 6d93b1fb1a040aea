#pragma once
// Records exchanged with the publisher SDK. Text fields start null; records sent to the SDK are
// written as JSON with one member per field, in declaration order, nulls included (bytes that are
// not UTF-8 become replacement characters).
#include <cstdint>
#include <optional>
#include <string>

namespace zozad {

// A Java text: null is not the empty text.
using Text = std::optional<std::string>;

struct OrderInfo {
    Text goodsID;
    Text goodsName;
    Text goodsDesc;
    Text quantifier;
    Text cpOrderID;
    Text callbackUrl;
    Text extrasParams;
    int32_t price = 0;   // hundredths of the currency unit
    int32_t amount = 0;  // hundredths of the currency unit
    int32_t count = 0;
};

struct GameRoleInfo {
    Text serverName;
    Text serverID;
    Text gameRoleName;
    Text gameRoleID;
    Text gameRoleBalance;
    Text vipLevel;
    Text gameRoleLevel;
    Text partyName;
    Text roleCreateTime;
    Text profession;
    Text gameRoleGender;
    Text gameRolePower;
    Text partyId;
    Text professionId;
    Text partyRoleId;
    Text partyRoleName;
    Text friendlist;
    Text extraParams;
};

// Device and application facts the SDK reports.
struct SDKInfo {
    Text appKey;
    Text appVersionName;
    Text packageName;
    Text appName;
    Text onip;
    Text inip;
    Text network;
    Text op;
    Text os;
    Text uuid;
    Text childOs;
    Text osVersion;
    Text androidId;
    Text imei;
    Text oaid;
    Text idfa;
    Text idfv;
    Text deviceType;
    Text brand;
    Text board;
    Text device;
    Text hardware;
    Text product;
    Text sdkInt;
    Text mac;
    Text sdkVersion;
};

struct ErrorMsg {
    Text errMsg;
};

struct UserInfo : ErrorMsg {
    Text uid;  // the SDK's user id
    Text userName;
    Text token;  // login token
    Text extMsg;
};

std::string ToJson(const OrderInfo& order);
std::string ToJson(const GameRoleInfo& role);
// Members with the field names; missing ones stay null. Raises on a text that is not a JSON object.
SDKInfo ParseSDKInfo(const std::string& json);

}  // namespace zozad
