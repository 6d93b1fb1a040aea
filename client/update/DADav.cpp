#include "client/update/DADav.h"

namespace ROZazuvi {

std::string DADav::MAIN_URL = DEFAULT_MAIN_URL;
std::vector<std::string> DADav::VERSION_CONFIG_URLS = {std::string(DEFAULT_CONFIG_HOST) + "/version/config",
                                                       std::string(DEFAULT_CONFIG_HOST) + "/version/config"};
std::string DADav::VERSION_MAIN_URL = std::string(DEFAULT_MAIN_URL) + "/release/";
std::string DADav::VERSION_APP_URL = std::string(DEFAULT_VERSION_HOST) + "/appVersion/clientGet";
std::string DADav::VERSION_SOURCE_URL = std::string(DEFAULT_VERSION_HOST) + "/appSource/clientGet";
bool DADav::LoadLocalAB = false;
std::string DADav::CHANNEL = "guanwang";
std::string DADav::APP_VERSION_URL = std::string(DEFAULT_MAIN_URL) + "/release/" + APP_ID;
std::string DADav::PLATFORM_CODE = "102";
bool DADav::isAllowRegister = true;
bool DADav::isCallQuickLogin = false;
std::vector<uint8_t> DADav::PAK_K;

}  // namespace ROZazuvi
