/*
 * Reads and writes the XML version record and does the arithmetic on its dotted codes. XML text
 * reaches the fields through the setters listed in XmlProperties, and the two version strings pass
 * on to SetVersionCode. The way back is ToString, which both Save methods write out and which
 * prefers the cached text in mXml to the fields. VersionCode builds its text forms in joined and
 * also picks the newest version among folder names.
 */
#include "client/update/VersionData.h"

#include <cctype>
#include <charconv>
#include <filesystem>

#include "client/core/app/RoutineHost.h"
#include "client/core/log/DIDid.h"

namespace ROZazuvi {

namespace fs = std::filesystem;

namespace {

// A decimal int32 with an optional sign and blanks around it.
bool readInt32(std::string_view piece, int32_t& out) {
    // The cast matters: isspace and isdigit are undefined for a negative char, which bytes of
    // non-ASCII text can be.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
    bool negative = false;
    if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    // Just one sign is taken off, so "+-5" and a lone "-" fail here. On failure `out` keeps its
    // old value.
    if (piece.empty() || !std::isdigit(static_cast<unsigned char>(piece.front()))) return false;
    int64_t value = 0;
    for (char c : piece) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
        // Stops long digit runs before the 64-bit value can overflow. The limit is one above
        // INT32_MAX so that -2147483648 can still be read; the same digits without the minus are
        // refused by the range test below.
        if (value > int64_t{INT32_MAX} + 1) return false;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return false;
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

VersionCode::VersionCode() : mVerCodes(4, 0) {}

void VersionCode::SetVersionCode(std::string_view text) {
    // The old components go first, so a failure at the first piece leaves no components at all,
    // not four zeros. "1.2.x" leaves {1, 2}, and an empty text leaves none and is logged.
    mVerCodes.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view piece =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        int32_t value = 0;
        if (!readInt32(piece, value)) {
            DIDid::Error("Error, TryParse version fail! code : " + std::string(text));
            return;
        }
        mVerCodes.push_back(value);
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
}

bool VersionCode::IsEmpty() const {
    for (int32_t c : mVerCodes)
        if (c != 0) return false;
    return true;
}

void VersionCode::Clear() {
    mVerCodes.assign(4, 0);
}

// Writes the first `count` components with dots between them and adds lastDelta to the last one
// written. Nothing carries or borrows: 1.2.99 with 1 gives 1.2.100, and 1.2.0 with -1 gives
// 1.2.-1.
std::string VersionCode::joined(std::size_t count, int32_t lastDelta) const {
    std::string out;
    for (std::size_t i = 0; i < count && i < mVerCodes.size(); ++i) {
        if (i) out += '.';
        // The text form of a wrapped component, as the 32-bit arithmetic of the codes gives it.
        int32_t c = mVerCodes[i];
        // The sum is made unsigned because signed overflow is undefined; 2147483647 plus 1 comes
        // out as -2147483648.
        if (i + 1 == count)
            c = static_cast<int32_t>(static_cast<uint32_t>(c) + static_cast<uint32_t>(lastDelta));
        out += std::to_string(c);
    }
    return out;
}

std::string VersionCode::ToString() const {
    return joined(mVerCodes.size(), 0);
}

std::string VersionCode::GetNewVersion() const {
    return joined(mVerCodes.size(), 1);
}

std::string VersionCode::GetLastVersion() const {
    return joined(mVerCodes.size(), -1);
}

// The first differing component decides; length counts only when the shared part is equal. So
// 1.2.0 is greater than 1.2, although the extra component is 0.
int32_t VersionCode::CompareTo(const VersionCode& other) const {
    const std::size_t n = std::min(mVerCodes.size(), other.mVerCodes.size());
    for (std::size_t i = 0; i < n; ++i)
        if (mVerCodes[i] != other.mVerCodes[i]) return mVerCodes[i] > other.mVerCodes[i] ? 1 : -1;
    if (mVerCodes.size() == other.mVerCodes.size()) return 0;
    return mVerCodes.size() > other.mVerCodes.size() ? 1 : -1;
}

std::string VersionCode::GetIOSVersion() const {
    return mVerCodes.empty() ? std::string() : joined(mVerCodes.size() - 1, 0);
}

int32_t VersionCode::GetAndroidVersionCode() const {
    // 1.2.3 runs through 1, 101 and 10102 to 1010203. Components of 100 or more spill into the
    // place before them, so 1.100 and 2.0 both give 10200.
    uint32_t code = 1;
    for (int32_t c : mVerCodes) code = code * 100u + static_cast<uint32_t>(c);
    // 100^n + c1*100^(n-1) + ... + cn by Horner's rule, starting from the leading 1.
    return static_cast<int32_t>(code);
}

std::string VersionCode::GetIOSVersion(std::string_view appVersion) {
    return VersionCode(appVersion).GetIOSVersion();
}

int32_t VersionCode::GetAndroidVersionCode(std::string_view appVersion) {
    return VersionCode(appVersion).GetAndroidVersionCode();
}

VersionCode VersionCode::GetCurVersionCode(const std::string& exportPath, std::string_view defVersion) {
    VersionCode best(defVersion);
    // The try spans the whole walk: a folder that cannot be opened leaves defVersion as the
    // result, and an error midway keeps the best found until then.
    try {
        for (const auto& entry : fs::directory_iterator(exportPath)) {
            if (!entry.is_directory()) continue;
            // The folder's own name: a listed path holds its parents' names too, which never read.
            std::string name = entry.path().filename().string();
            // Without a separator the whole name is kept. "1.2.3_a" reads as 1.2.3; a name with no
            // leading number is logged and gives an empty code, which can never win the comparison
            // below.
            name = name.substr(0, name.find_first_of("_\\"));
            VersionCode code(name);
            if (code.CompareTo(best) > 0) best = code;
        }
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
    return best;
}

// --- the record -------------------------------------------------------------------------------------

std::vector<XmlProperty<VersionData>> VersionData::XmlProperties() {
    // Pairs each element name with its setter. The names match the elements that ToString writes,
    // so a rename must be made in both places.
    return {
        {"Url", [](VersionData& d, const std::string& t) { d.Url = t; }},
        {"Md5", [](VersionData& d, const std::string& t) { d.Md5 = t; }},
        {"AppVersionStr", [](VersionData& d, const std::string& t) { d.AppVersionStr(t); }},
        {"ResVersionStr", [](VersionData& d, const std::string& t) { d.ResVersionStr(t); }},
    };
}

void VersionData::SetByXml(std::string_view xml) {
    if (xml == mXml) return;
    // The text is kept before it is bound, so ToString returns it unchanged, including elements
    // that no setter knows. Text that fails to bind is kept as well and is not tried again when it
    // comes a second time.
    mXml = std::string(xml);
    XMLUtils::BindXML(xml, *this);
}

void VersionData::Save(const std::string& path) {
    XMLUtils::SaveXML(path, ToString());
}

void VersionData::Save(const std::string& path, std::function<void()> onCompleted) {
    // The text is built here, at the call, before the saving routine is handed to the application
    // root.
    StartOnApplicationRoot(XMLUtils::SaveXMLCor(path, ToString(), std::move(onCompleted)));
}

bool VersionData::IsEmpty() const {
    // An address or digest that was never set counts the same as an empty one. The cached text is
    // not looked at.
    return AppVersion.IsEmpty() && ResVersion.IsEmpty() && Url.value_or("").empty() &&
           Md5.value_or("").empty();
}

void VersionData::Clear() {
    AppVersion.Clear();
    ResVersion.Clear();
    Url = std::string();
    Md5 = std::string();
    // The cache must go with the fields: otherwise ToString would return the old record, and
    // binding the same text again would return early and leave the fields empty.
    mXml.clear();
}

std::string VersionData::ToString() {
    // The text is built once and then reused, so a field set directly afterwards shows up only
    // after mXml has been emptied or other text bound.
    if (!mXml.empty()) return mXml;
    mXml =
        "<root xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "\t<AppVersionStr>" +
        AppVersionStr() +
        "</AppVersionStr>\n"
        "\t<ResVersionStr>" +
        ResVersionStr() +
        "</ResVersionStr>\n"
        "\t<Url>" +
        Url.value_or("") +
        "</Url>\n"
        "\t<Md5>" +
        Md5.value_or("") +
        "</Md5>\n"
        "</root>";
    return mXml;
}

}  // namespace ROZazuvi
