/*
 * Turns order and role records into JSON text for the publisher SDK, and its device and
 * application facts from JSON text back into a record. Both writers fill an object that keeps
 * insertion order, send each text field through one helper that tells null from empty, and finish
 * in one shared serialiser. The reader takes the opposite path through JsonText, one look-up by
 * name per field. The functions hold no state between calls.
 */
#include "client/services/sdk/ZOZADRecords.h"

#include <nlohmann/json.hpp>

#include "client/services/sdk/JsonText.h"

namespace zozad {

namespace {
using ordered = nlohmann::ordered_json;

// An unset goodsDesc goes out as "goodsDesc":null, while one set to the empty text goes out as
// "goodsDesc":"".
ordered text(const Text& t) {
    return t ? ordered(*t) : ordered(nullptr);
}

// Texts come from scripts: bytes that are not UTF-8 are sent as replacement characters rather than
// failing the whole report.
std::string dump(const ordered& j) {
    return j.dump(-1, ' ', false, ordered::error_handler_t::replace);
}
}  // namespace

std::string ToJson(const OrderInfo& o) {
    // The order of the assignments below is the order of members in the text, so moving a line
    // changes what is sent.
    ordered j = ordered::object();
    j["goodsID"] = text(o.goodsID);
    j["goodsName"] = text(o.goodsName);
    j["goodsDesc"] = text(o.goodsDesc);
    j["quantifier"] = text(o.quantifier);
    j["cpOrderID"] = text(o.cpOrderID);
    j["callbackUrl"] = text(o.callbackUrl);
    j["extrasParams"] = text(o.extrasParams);
    // These three go out as JSON numbers, not quoted texts; a price of 12.50 is held and sent as
    // 1250.
    j["price"] = o.price;
    j["amount"] = o.amount;
    j["count"] = o.count;
    return dump(j);
}

std::string ToJson(const GameRoleInfo& r) {
    ordered j = ordered::object();
    j["serverName"] = text(r.serverName);
    j["serverID"] = text(r.serverID);
    j["gameRoleName"] = text(r.gameRoleName);
    j["gameRoleID"] = text(r.gameRoleID);
    j["gameRoleBalance"] = text(r.gameRoleBalance);
    j["vipLevel"] = text(r.vipLevel);
    j["gameRoleLevel"] = text(r.gameRoleLevel);
    j["partyName"] = text(r.partyName);
    j["roleCreateTime"] = text(r.roleCreateTime);
    j["profession"] = text(r.profession);
    j["gameRoleGender"] = text(r.gameRoleGender);
    j["gameRolePower"] = text(r.gameRolePower);
    j["partyId"] = text(r.partyId);
    j["professionId"] = text(r.professionId);
    j["partyRoleId"] = text(r.partyRoleId);
    j["partyRoleName"] = text(r.partyRoleName);
    // The field is a text, so a list already written as JSON is sent as one quoted, escaped string
    // and not as a nested array.
    j["friendlist"] = text(r.friendlist);
    j["extraParams"] = text(r.extraParams);
    return dump(j);
}

SDKInfo ParseSDKInfo(const std::string& json) {
    JsonText in(json);
    SDKInfo s;
    // A key misspelt here raises nothing: its field just stays null, like a member the SDK left
    // out.
    s.appKey = in.member("appKey");
    s.appVersionName = in.member("appVersionName");
    s.packageName = in.member("packageName");
    s.appName = in.member("appName");
    s.onip = in.member("onip");
    s.inip = in.member("inip");
    s.network = in.member("network");
    s.op = in.member("op");
    s.os = in.member("os");
    s.uuid = in.member("uuid");
    s.childOs = in.member("childOs");
    s.osVersion = in.member("osVersion");
    s.androidId = in.member("androidId");
    s.imei = in.member("imei");
    s.oaid = in.member("oaid");
    s.idfa = in.member("idfa");
    s.idfv = in.member("idfv");
    s.deviceType = in.member("deviceType");
    s.brand = in.member("brand");
    s.board = in.member("board");
    s.device = in.member("device");
    s.hardware = in.member("hardware");
    s.product = in.member("product");
    s.sdkInt = in.member("sdkInt");
    s.mac = in.member("mac");
    s.sdkVersion = in.member("sdkVersion");
    return s;
}

}  // namespace zozad
