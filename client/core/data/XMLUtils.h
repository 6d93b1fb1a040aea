#pragma once
// XML element trees and the XML file helpers behind the settings files and the stored version
// record: reading XML text (pugixml), loading it from a file, writing it at once or over frames,
// and copying child elements into the text properties of an object.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Routine.h"

namespace ROZazuvi {

// An element: a tag, a text that may be absent, and ordered child elements.
class XElement {
public:
    // Refuses (std::invalid_argument) a tag that cannot be an element name and a text with "<",
    // ">", a character XML cannot hold or bytes that are not UTF-8, so that a written file always
    // reads back.
    explicit XElement(std::string tag, std::optional<std::string> text = std::nullopt);

    const std::string& Tag() const { return mTag; }
    const std::optional<std::string>& Text() const { return mText; }
    const std::vector<XElement>& Children() const { return mChildren; }
    void Add(XElement child) { mChildren.push_back(std::move(child)); }

    // "<tag>text", a line feed and each child's text form when there are children, "</tag>" and a
    // line feed; "<tag/>" and a line feed without text and children. The text is escaped.
    std::string ToString() const;

    // Whether the text can be an element name.
    static bool IsValidName(std::string_view name);

private:
    friend class XMLUtils;
    struct Unchecked {};
    XElement(Unchecked, std::string tag, std::optional<std::string> text)
        : mTag(std::move(tag)), mText(std::move(text)) {}
    void write(std::string& out) const;

    std::string mTag;
    std::optional<std::string> mText;
    std::vector<XElement> mChildren;
};

// Text that is not well-formed XML.
class XmlException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A public text property of T for BindXML:
//   static std::vector<XmlProperty<Version>> XmlProperties() { return {{"ResVersion", &Version::res}}; }
template <class T>
struct XmlProperty {
    XmlProperty(std::string_view name, std::string T::*member)
        : name(name), set([member](T& obj, const std::string& text) { obj.*member = text; }) {}
    XmlProperty(std::string_view name, std::function<void(T&, const std::string&)> setter)
        : name(name), set(std::move(setter)) {}
    std::string_view name;
    std::function<void(T&, const std::string&)> set;
};

class XMLUtils {
public:
    // The root element of the text; none for empty text (no log) and for text that is not
    // well-formed, has text or more elements beside the root (logged as an exception). Well-formed
    // means UTF-8 of characters XML can hold, and no references but the five named ones and
    // numeric ones of such characters ("&#0;", "&#1;" and "&nbsp;" are refused).
    static std::optional<XElement> LoadXML(std::string_view xmlText);
    // LoadXML of the file's text (see ReadXMLText).
    static std::optional<XElement> LoadXMLByFile(const std::string& file);
    // The XML text of a file: its contents, or the empty text when there is no file. In debug builds
    // a missing file is looked up as the built-in text resource "Data/Infos/" + its name without
    // folder and extension. None (logged) when the file exists but cannot be read. `fromFile` tells
    // whether the text came from the file itself.
    static std::optional<std::string> ReadXMLText(const std::string& file, bool* fromFile = nullptr);

    // Creates the file's folder and replaces the file with the text in one step. Failures reach the caller.
    static void SaveXML(const std::string& filePath, const std::string& text);
    // The same spread over frames: the folder at once, the file on the next frame, the callback on
    // the frame after. A failure ends the routine (logged) without calling the callback.
    static engine::Routine SaveXMLCor(std::string filePath, std::string text,
                                      std::function<void()> onCompleted = {});

    // Sets the properties of `obj` named like the root's children to the children's texts
    // (case-sensitive, first match); false when the text has no root or the root no children.
    template <class T>
    static bool BindXML(std::string_view xmlText, T& obj) {
        auto root = LoadXML(xmlText);
        if (!root || root->Children().empty()) return false;
        const auto properties = T::XmlProperties();
        for (const XElement& child : root->Children()) {
            for (const XmlProperty<T>& p : properties) {
                if (p.name != child.Tag()) continue;
                p.set(obj, child.Text().value_or(std::string()));
                break;
            }
        }
        return true;
    }
};

}  // namespace ROZazuvi
