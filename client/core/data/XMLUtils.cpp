#include "client/core/data/XMLUtils.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <charconv>
#include <cstdint>
#include <exception>
#include <utility>

#include "client/core/app/PackageDef.h"
#include "client/core/helpers/FileUtils.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "utility/strings/Text.h"

namespace ROZazuvi {

namespace {

// Deeper documents are refused rather than walked (nothing here reads below the root's children).
constexpr int kMaxDepth = 256;

bool isNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

namespace Strings = RAZoro::Orbit::Tools::Strings;

// The characters an XML 1.0 document may hold.
bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Why the text cannot stand in an XML document (not UTF-8, or a character XML cannot hold); none
// when it can.
std::optional<std::string> unfitForXml(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        const std::size_t len = Strings::DecodeUtf8(text, i, c);
        if (len == 0) return "a byte that is not UTF-8 at offset " + std::to_string(i);
        if (!isXmlChar(c))
            return fmt::format("the character U+{:04X} at offset {}", static_cast<uint32_t>(c), i);
        i += len;
    }
    return std::nullopt;
}

// The character a reference names ("amp", "#65", "#x41"): the five named ones and numeric ones of
// characters XML can hold; none for anything else ("#0", "nbsp").
std::optional<char32_t> referenced(std::string_view name) {
    static constexpr std::pair<std::string_view, char32_t> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (auto [n, c] : named)
        if (name == n) return c;
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    uint32_t value = 0;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || !isXmlChar(value))
        return std::nullopt;
    return value;
}

// The text with its references resolved; any other "&" makes the text not well-formed.
std::string resolveReferences(std::string_view raw) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t amp; (amp = raw.find('&', from)) != std::string_view::npos;) {
        out.append(raw.substr(from, amp - from));
        const std::size_t semicolon = raw.find(';', amp);
        const auto c = semicolon == std::string_view::npos
                           ? std::nullopt
                           : referenced(raw.substr(amp + 1, semicolon - amp - 1));
        if (!c)
            throw XmlException("XML is not well-formed: '" + std::string(raw.substr(amp, 12)) +
                               "' is not a reference XML allows");
        Strings::AppendUtf8(out, *c);
        from = semicolon + 1;
    }
    out.append(raw.substr(from));
    return out;
}

void escape(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
                break;
        }
    }
}

// The text of the element's own character data; none when it has none.
std::optional<std::string> textOf(const pugi::xml_node& node) {
    std::optional<std::string> text;
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) continue;
        if (!text) text.emplace();
        if (child.type() == pugi::node_pcdata)
            *text += resolveReferences(child.value());
        else
            *text += child.value();
    }
    return text;
}

// Attributes are not read, but a file with broken ones is not well-formed either.
void checkAttributes(const pugi::xml_node& node) {
    for (pugi::xml_attribute a : node.attributes()) {
        const std::string_view value = a.value();
        if (value.find('<') != std::string_view::npos)
            throw XmlException("XML is not well-formed: an attribute value holds '<'");
        resolveReferences(value);
    }
}

}  // namespace

XElement::XElement(std::string tag, std::optional<std::string> text)
    : mTag(std::move(tag)), mText(std::move(text)) {
    if (!IsValidName(mTag) || unfitForXml(mTag))
        throw std::invalid_argument("'" + mTag + "' cannot be an XML element name");
    if (mText) {
        for (unsigned char c : *mText) {
            if (c == '<' || c == '>')
                throw std::invalid_argument("the text of element '" + mTag + "' holds '<' or '>'");
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                throw std::invalid_argument("the text of element '" + mTag + "' holds a control character");
        }
        if (auto why = unfitForXml(*mText))
            throw std::invalid_argument("the text of element '" + mTag + "' holds " + *why);
    }
}

bool XElement::IsValidName(std::string_view name) {
    if (name.empty() || !isNameStart(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name)
        if (!isNameChar(c)) return false;
    return true;
}

void XElement::write(std::string& out) const {
    bool hasText = mText && !mText->empty();
    if (!hasText && mChildren.empty()) {
        out += '<' + mTag + "/>\n";
        return;
    }
    out += '<' + mTag + '>';
    if (hasText) escape(out, *mText);
    if (!mChildren.empty()) {
        out += '\n';
        for (const XElement& child : mChildren) child.write(out);
    }
    out += "</" + mTag + ">\n";
}

std::string XElement::ToString() const {
    std::string out;
    write(out);
    return out;
}

std::optional<XElement> XMLUtils::LoadXML(std::string_view xmlText) {
    if (RAZoro::Orbit::Tools::Strings::TrimWhiteSpace(xmlText).empty()) return std::nullopt;
    try {
        // The parser takes any bytes; a document is made of XML characters only.
        if (auto why = unfitForXml(xmlText)) throw XmlException("XML is not well-formed: it holds " + *why);
        pugi::xml_document doc;
        // Keep values exactly as written (white-space-only texts and carriage returns included), and
        // parse as a fragment so that text outside the root element shows up to be refused.
        // References are resolved here, strictly: the parser keeps ones it does not know as text.
        const unsigned flags = (pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment) &
                               ~(pugi::parse_eol | pugi::parse_escapes);
        pugi::xml_parse_result result =
            doc.load_buffer(xmlText.data(), xmlText.size(), flags, pugi::encoding_utf8);
        if (!result)
            throw XmlException(std::string("XML is not well-formed: ") + result.description() +
                               " at offset " + std::to_string(result.offset));
        pugi::xml_node rootNode;
        for (pugi::xml_node node : doc.children()) {
            switch (node.type()) {
                case pugi::node_element:
                    if (rootNode) throw XmlException("XML has more than one root element");
                    rootNode = node;
                    break;
                case pugi::node_pcdata:
                case pugi::node_cdata:
                    if (!RAZoro::Orbit::Tools::Strings::TrimWhiteSpace(node.value()).empty())
                        throw XmlException("XML has text outside the root element");
                    break;
                default:
                    break;
            }
        }
        if (!rootNode) throw XmlException("XML has no root element");

        checkAttributes(rootNode);
        XElement root(XElement::Unchecked{}, rootNode.name(), textOf(rootNode));
        // Children are added whole before any is descended into, so the pointers stay valid.
        struct Pending {
            pugi::xml_node node;
            XElement* element;
            int depth;
        };
        std::vector<Pending> work{{rootNode, &root, 1}};
        while (!work.empty()) {
            Pending p = work.back();
            work.pop_back();
            for (pugi::xml_node child : p.node.children())
                if (child.type() == pugi::node_element) {
                    checkAttributes(child);
                    p.element->mChildren.emplace_back(
                        XElement(XElement::Unchecked{}, child.name(), textOf(child)));
                }
            if (p.element->mChildren.empty()) continue;
            if (p.depth >= kMaxDepth) throw XmlException("XML is nested too deeply");
            std::size_t i = 0;
            for (pugi::xml_node child : p.node.children())
                if (child.type() == pugi::node_element)
                    work.push_back({child, &p.element->mChildren[i++], p.depth + 1});
        }
        return root;
    } catch (...) {
        DIDid::Exception(std::current_exception());
        return std::nullopt;
    }
}

std::optional<std::string> XMLUtils::ReadXMLText(const std::string& file, bool* fromFile) {
    if (fromFile) *fromFile = false;
    bool exists = FileUtils::IsFilePath(file);
    if (PackageDef::DebugEnabled && !exists) {
        // Debug builds start from the built-in copy until a file has been saved.
        return Utility::LoadTextRes("Data/Infos/" + FileUtils::GetFileName(file, false));
    }
    if (!exists) return std::string();
    try {
        std::string text = FileUtils::ReadText(file);
        if (fromFile) *fromFile = true;
        return text;
    } catch (const std::exception& e) {
        DIDid::Error("XMLUtils, cannot read " + file + ": " + e.what());
        return std::nullopt;
    }
}

std::optional<XElement> XMLUtils::LoadXMLByFile(const std::string& file) {
    auto text = ReadXMLText(file);
    return text ? LoadXML(*text) : std::nullopt;
}

void XMLUtils::SaveXML(const std::string& filePath, const std::string& text) {
    FileUtils::CreateFolder(FileUtils::GetDirName(filePath));
    FileUtils::SaveText(text, filePath);
}

engine::Routine XMLUtils::SaveXMLCor(std::string filePath, std::string text,
                                     std::function<void()> onCompleted) {
    try {
        FileUtils::CreateFolder(FileUtils::GetDirName(filePath));
    } catch (...) {
        DIDid::Exception(std::current_exception());
        co_return;
    }
    co_await engine::nextFrame();
    try {
        // Replaces the old file in one rename, so there is a whole file at every moment.
        FileUtils::SaveText(text, filePath);
    } catch (...) {
        DIDid::Exception(std::current_exception());
        co_return;
    }
    co_await engine::nextFrame();
    if (onCompleted) onCompleted();
}

}  // namespace ROZazuvi
