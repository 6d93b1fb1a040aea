/*
 * Turns JSON sources into serialized animation messages, reads and writes the files around that
 * step, and lists a loaded model as text. DocumentFromJson has AcceptFormatSpellings rename keys
 * in a parsed tree and then leaves the verdict on the document to protobuf's own JSON parser.
 * Converting, reading and writing report failure by their return value and put the reason in the
 * caller's `error`. The listing half starts at Describe, which walks an AnimData and passes one
 * growing string down to DescribeData, DescribeClip and DescribeNode. No state is kept between
 * calls.
 */
#include "tools/fishanim/DocumentIO.h"

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/json_util.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/device/FileIO.h"

namespace Fishing::FishAnim::Tool {

namespace pb = RAZoro::FishAnim::Protobuf;

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

// Tries the schema name first, then each field's JSON name, the two spellings protobuf's JSON
// parser takes. For the field "has_source_" the key "hasSource" is found only by the loop. Null
// means the key matches neither.
const FieldDescriptor* FieldNamed(const Descriptor* d, const std::string& key) {
    if (const auto* f = d->FindFieldByName(key)) return f;
    for (int i = 0; i < d->field_count(); ++i)
        if (d->field(i)->json_name() == key) return d->field(i);
    return nullptr;
}

// Deeper than the parser's own nesting limit, which then refuses the document.
constexpr int kMaxDepth = 128;

// The schema ends a name with "_" where the document format's name would clash in the generated
// C++ ("has_source_"); the format's own spelling is accepted too, by renaming it here. False with
// `error` when one object gives a field in two spellings.
bool AcceptFormatSpellings(nlohmann::json& object, const Descriptor* d, bool& renamed, std::string& error,
                           int depth = 0) {
    // The parser reports a value of the wrong kind, or nesting too deep.
    if (!object.is_object() || depth > kMaxDepth) return true;
    // Renames are collected here and applied after the loop, because erasing the key the loop
    // stands on would invalidate its iterator.
    std::vector<std::pair<std::string, const FieldDescriptor*>> renames;
    for (auto& [key, member] : object.items()) {
        const FieldDescriptor* f = FieldNamed(d, key);
        if (!f) {
            // "has_source" matches neither "has_source_" nor "hasSource", but with "_" added it
            // finds the field. A key that still finds nothing is left as it is, for the parser to
            // refuse.
            if (const auto* spelled = d->FindFieldByName(key + "_")) renames.emplace_back(key, spelled);
            continue;
        }
        // Only message fields hold objects whose keys are field names. The keys of a map are data,
        // so they must not be renamed.
        if (f->type() != FieldDescriptor::TYPE_MESSAGE || f->is_map()) continue;
        if (!f->is_repeated()) {
            if (!AcceptFormatSpellings(member, f->message_type(), renamed, error, depth + 1)) return false;
        } else if (member.is_array()) {
            for (auto& item : member)
                if (!AcceptFormatSpellings(item, f->message_type(), renamed, error, depth + 1)) return false;
        }
    }
    for (const auto& [key, field] : renames) {
        // The renamed key can clash with either accepted spelling: "has_source" beside
        // "has_source_" would be overwritten by the move below, and beside "hasSource" it would
        // leave the field given twice.
        for (const std::string& other : {field->name(), field->json_name()}) {
            if (object.contains(other)) {
                error = fmt::format("\"{}\" and \"{}\" both give {}", key, other, field->full_name());
                return false;
            }
        }
        // The target name is the old key plus "_", so the two always differ and erasing the old
        // key cannot remove the moved value.
        object[field->name()] = std::move(object[key]);
        object.erase(key);
        renamed = true;
    }
    return true;
}

}  // namespace

// Success means only that the JSON fits the schema. Whether the client's model can be made from
// the bytes is a separate test, which the build command does by loading them.
std::optional<std::string> DocumentFromJson(std::string_view json, std::string& error) {
    pb::Anim anim;
    google::protobuf::util::JsonParseOptions options;
    options.ignore_unknown_fields = false;
    // Only a renamed source is written anew; anything else reaches the parser as it stands, which
    // also reports text that is not JSON.
    std::string renamedJson;
    // With exceptions turned off, text that is not JSON gives a discarded value. Renaming is then
    // skipped and the original text goes on to the protobuf parser for its message.
    auto tree = nlohmann::json::parse(json, nullptr, false);
    bool renamed = false;
    if (!tree.is_discarded()) {
        if (!AcceptFormatSpellings(tree, pb::Anim::descriptor(), renamed, error)) return std::nullopt;
        if (renamed) {
            // dump() throws on a string that is not valid UTF-8. Callers expect the reason in
            // `error`, so the exception ends here.
            try {
                renamedJson = tree.dump();
            } catch (const nlohmann::json::exception& e) {
                error = e.what();
                return std::nullopt;
            }
            // From here the view points into renamedJson, which is declared outside these blocks
            // so that the text lives until the parser has read it.
            json = renamedJson;
        }
    }
    const auto status = google::protobuf::util::JsonStringToMessage(json, &anim, options);
    if (!status.ok()) {
        error = std::string(status.message());
        return std::nullopt;
    }
    return pb::Serialize(anim);
}

// "carp-01" gives "QK_carp-01.bytes", while "../carp" stops at its first dot and gives nullopt.
// The ranges are written out so that the locale cannot widen what counts as a letter.
std::optional<std::string> DocumentFileName(std::string_view animId) {
    if (animId.empty()) return std::nullopt;
    for (char c : animId) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '_' || c == '-';
        if (!ok) return std::nullopt;
    }
    return fmt::format("QK_{}.bytes", animId);
}

// Binary mode keeps the bytes as stored, with no line-end translation. An empty file gives an
// empty string and no error: streaming nothing sets the fail bit of `content`, which is not
// tested, and leaves `in` without its bad bit.
std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("cannot open {}", path.string());
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        error = fmt::format("cannot read {}", path.string());
        return std::nullopt;
    }
    return std::move(content).str();
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    std::error_code ec;
    // A bare file name has no parent, so there is no folder to create. The error code only keeps
    // this call from throwing; a folder that could not be made shows up as the failure of the
    // write below.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    return engine::tryWriteFileAtomically(path.string(), bytes, error);
}

// ---- Describe ----

namespace {

std::string Vec(const FAVector3Ptr& v) {
    if (!v) return "none";
    return fmt::format("({}, {}, {})", v->x, v->y, v->z);
}

// Gives the suffix that tells where a parameter's value comes from: a reference named "pos" prints
// as [ref "pos"]. A reference with an empty name is still printed; only a plain value without a
// name adds nothing.
std::string Head(const DataParam& p) {
    if (p.dataName.empty() && !p.reference) return {};
    return fmt::format(" [{} \"{}\"]", p.reference ? "ref" : "name", p.dataName);
}

// Two levels can be absent. A missing parameter prints "none" alone, while a parameter without a
// vector prints "none" followed by its name or reference.
std::string Param(const std::shared_ptr<Vector3DataParam>& p) {
    if (!p) return "none";
    return Vec(p->value) + Head(*p);
}

std::string Param(const std::shared_ptr<StringDataParam>& p) {
    if (!p) return "none";
    return fmt::format("\"{}\"{}", p->value, Head(*p));
}

std::string Param(const std::shared_ptr<BooleanDataParam>& p) {
    if (!p) return "none";
    return fmt::format("{}{}", p->value, Head(*p));
}

// Items "a" and "b" give ["a", "b"], and no items give []. Testing `out` for the comma also works
// after an empty item, since its quotes have already made `out` non-empty.
template <class T>
std::string Quoted(const std::vector<T>& items) {
    std::string out;
    for (const auto& s : items) out += fmt::format("{}\"{}\"", out.empty() ? "" : ", ", s);
    return "[" + out + "]";
}

template <class T>
std::string SelectorName(const std::shared_ptr<Selector<T>>& selector) {
    if (!selector) return "none";
    if (auto* s = dynamic_cast<const SelectorSequence<T>*>(selector.get()))
        return s->isReverse ? "sequence, reversed" : "sequence";
    if (dynamic_cast<const SelectorRandom<T>*>(selector.get())) return "random";
    return "other";
}

// The object's class picks the text, not the `type` number, which is printed beside it so that a
// mismatch between the two can be seen. A class without a branch here prints "other".
void DescribeData(std::string& out, const DataBase& d) {
    out += fmt::format("  \"{}\" type {}: ", d.name, d.type);
    if (auto* e = dynamic_cast<const DataInt*>(&d)) {
        out += fmt::format("int {} (model {}, min {}, max {})\n", e->value, e->model, e->min, e->max);
    } else if (auto* e = dynamic_cast<const DataBoolean*>(&d)) {
        out += fmt::format("bool {}\n", e->value);
    } else if (auto* e = dynamic_cast<const DataString*>(&d)) {
        out += fmt::format("text \"{}\"\n", e->value);
    } else if (auto* e = dynamic_cast<const DataVector3*>(&d)) {
        out += fmt::format("vector3 {}", Vec(e->value));
        if (e->source) {
            out += fmt::format(" source (type {}, asset \"{}\", transform {})", e->source->type,
                               e->source->asset, e->source->transformType);
        }
        out += "\n";
    } else if (auto* e = dynamic_cast<const DataIntList*>(&d)) {
        std::string items;
        for (const auto& item : *e->list) items += fmt::format("{}{}", items.empty() ? "" : ", ", item.value);
        out += fmt::format("int list [{}], selector {}\n", items, SelectorName(e->selector));
    } else {
        out += "other\n";
    }
}

// Start 1.5, duration 0.25 and index 3 begin the line with "1.50 +0.25  #3", padded to keep the
// columns straight. A clip class without a branch prints just this common part.
void DescribeClip(std::string& out, const Clip& c) {
    out += fmt::format("      {:>6.2f} +{:<5.2f} #{} \"{}\" ", c.start, c.duration, c.index, c.name);
    if (auto* t = dynamic_cast<const TransformClip*>(&c)) {
        out += fmt::format("transform \"{}\"", t->asset);
        // The change flags decide what is listed: a parameter that is present while its flag is
        // off stays out of the listing.
        if (t->changePos) out += " position " + Param(t->position);
        if (t->changeRot) out += " rotation " + Param(t->rotation);
        if (t->changeSca) out += " scale " + Param(t->scale);
        if (t->changeAct) out += " active " + Param(t->active);
    } else if (auto* a = dynamic_cast<const AnimationClip*>(&c)) {
        out += fmt::format("animation \"{}\" clip {} blend {}/{}", a->asset, Param(a->clipName),
                           a->blendInDuration, a->blendOutDuration);
    } else if (auto* a = dynamic_cast<const AnimatorClip*>(&c)) {
        out += fmt::format("animator \"{}\" state {}", a->asset, Param(a->stateName));
    } else if (auto* t = dynamic_cast<const TweenTransformClip*>(&c)) {
        static constexpr const char* kinds[] = {"position", "rotation", "scale"};
        const int k = t->tweenTransformType;
        // The range test must come before the lookup, as `kinds` has three entries. A type of 3 or
        // -1 prints "nothing" and does not read past the array.
        out += fmt::format("tween {} \"{}\" from {} to {}", k >= 0 && k <= 2 ? kinds[k] : "nothing", t->asset,
                           Param(t->form), Param(t->to));
        // The ease number is listed only when there is no curve, so a clip that has both shows its
        // curve alone.
        if (t->animationCurve) {
            out += fmt::format(" curve of {} keys", t->animationCurve->keys.size());
        } else {
            out += fmt::format(" ease {}", t->ease);
        }
        if (t->tweenTransformType == TWEEN_TRANSFORM_TYPE::ROTATION)
            out += fmt::format(" rotate mode {}", t->rotateMode);
        if (t->path && !t->path->value.empty())
            out += fmt::format(" path of {} points", t->path->value.size());
    } else if (auto* e = dynamic_cast<const EventClip*>(&c)) {
        out += fmt::format("event \"{}\"", e->eventKey);
    }
    out += "\n";
}

// Prints a node before its children, each level two spaces deeper. Describe starts at depth 2, so
// the first nodes under a root are indented by four spaces.
void DescribeNode(std::string& out, const NGNode& node, int depth) {
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    // A node without a repeat setting is shown as x0, the same as one whose setting is 0.
    const int repeat = node.repeatTimes ? node.repeatTimes->value : 0;
    if (auto* s = dynamic_cast<const NGStageNode*>(&node)) {
        out += fmt::format("stage node x{} {} selector {}\n", repeat, Quoted(*s->stages),
                           SelectorName(s->selector));
    } else if (auto* s = dynamic_cast<const NGSelectNode*>(&node)) {
        // An empty dataName means the number itself picks the child: value 1 prints "child 1".
        // Otherwise the name is shown and the number left out.
        if (s->value->dataName.empty()) {
            out += fmt::format("select node: child {}\n", s->value->value);
        } else {
            out += fmt::format("select node: children listed by \"{}\"\n", s->value->dataName);
        }
    } else if (dynamic_cast<const NGRandomSelecter*>(&node)) {
        out += fmt::format("random selecter x{}\n", repeat);
    } else {
        out += fmt::format("node type {}\n", node.nodeType);
    }
    for (const auto& child : node.nodes) DescribeNode(out, *child, depth + 1);
}

}  // namespace

// Expects data that LoadFromBytes has filled without throwing, as list entries are dereferenced
// with no null test.
std::string Describe(const AnimData& data) {
    std::string out = fmt::format("project \"{}\"\n", data.projectName);

    out += fmt::format("assets ({}):\n", data.assets.size());
    for (const auto& a : data.assets) {
        out += fmt::format("  \"{}\" template \"{}\" layer {}", a->name, a->path, a->layer);
        // Either sign is enough to list the asset as a part, so a node path shows even when the
        // nodeAsset flag is off.
        if (a->nodeAsset || !a->nodePath.empty())
            out += fmt::format(" part \"{}\" of \"{}\"", a->nodePath, a->parentName);
        if (a->initPos) out += " init position " + Vec(a->initPosition);
        if (a->initRot) out += " init rotation " + Vec(a->initRotation);
        if (a->initSca) out += " init scale " + Vec(a->initScale);
        out += "\n";
    }

    out += fmt::format("data ({}):\n", data.datas.size());
    for (const auto& d : data.datas) DescribeData(out, *d);

    out += fmt::format("events ({}):\n", data.events.size());
    for (const auto& [name, e] : data.events) {
        out += fmt::format("  \"{}\" -> \"{}\" params {}\n", name, e->eventName, Quoted(e->paramLists));
    }

    out += fmt::format("stages ({}):\n", data.stages.size());
    for (const auto& s : data.stages) {
        out += fmt::format("  \"{}\" needs {}\n", s->name, Quoted(s->assets));
        for (const auto& t : s->tracks) {
            out += fmt::format("    track #{} \"{}\" ({} clips)\n", t->index, t->name, t->clips.size());
            for (const auto& c : t->clips) DescribeClip(out, *c);
        }
    }

    out += fmt::format("node graph ({} roots):\n", data.roots.size());
    for (std::size_t i = 0; i < data.roots.size(); ++i) {
        out += fmt::format("  root {}\n", i + 1);
        // Roots are numbered from 1 and serve only as headings; the listing of nodes begins with
        // their children.
        for (const auto& child : data.roots[i]->nodes) DescribeNode(out, *child, 2);
    }
    return out;
}

}  // namespace Fishing::FishAnim::Tool
