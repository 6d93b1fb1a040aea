/*
 * Turns a serialized fish-animation document into the records the game plays, and answers lookups
 * and changes by name afterwards. Loading parses the bytes into a short-lived protobuf tree, then
 * copies assets, data entries, events, stages and the node graph out of it in that order, so no
 * record points into the tree. Faults in the document are thrown as AnimDataError with the place
 * they were found. Lookups give null for an unknown name, while setters throw. After Dispose,
 * loading and the setters do nothing.
 */
#include "game/fishanim/AnimData.h"

#include <fmt/format.h>
#include <google/protobuf/arena.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/proto/ProtobufLog.h"
#include "game/fishanim/anim.pb.h"

namespace Fishing::FishAnim {

namespace pb = RAZoro::FishAnim::Protobuf;

namespace {

// Stands in for an empty name, so that an error text never begins with a bare colon.
std::string_view DocumentLabel(std::string_view name) {
    return name.empty() ? std::string_view("fish-animation document") : name;
}

// Where in the document a record comes from, for error texts only.
struct Where {
    // Only views are kept, so the names passed in or assigned later must outlive this object. In
    // the loader they point into the parsed tree, which lives until the call ends.
    Where(std::string_view documentName, std::string_view sectionName)
        : document(documentName), section(sectionName) {}

    std::string_view document;
    std::string_view section;
    std::string_view stage;
    // An index of -1 means that level is not set, and Fail leaves it out of the text.
    int stageIndex = -1;
    std::string_view track;
    int trackIndex = -1;
    std::string_view clip;
    int clipIndex = -1;
    std::string_view item;
    int itemIndex = -1;

    // Names the deepest place known: a stage with its track and clip, else a numbered item of the
    // section, else the section alone. With stage 0 "idle", track 1 "cam" and clip 2 "zoom" set,
    // the place reads: stage #0 "idle", track #1 "cam", clip #2 "zoom". The text is built in full
    // before the throw, so the views need not survive it.
    [[noreturn]] void Fail(std::string_view what) const {
        std::string at;
        if (stageIndex >= 0) {
            at = fmt::format("stage #{} \"{}\"", stageIndex, stage);
            if (trackIndex >= 0) at += fmt::format(", track #{} \"{}\"", trackIndex, track);
            if (clipIndex >= 0) at += fmt::format(", clip #{} \"{}\"", clipIndex, clip);
        } else if (itemIndex >= 0) {
            at = fmt::format("{} #{} \"{}\"", section, itemIndex, item);
        } else {
            at = std::string(section);
        }
        throw AnimDataError(fmt::format("{}: {}: {}", DocumentLabel(document), at, what));
    }
};

// The object template's name: the file name of the path without its extension.
std::string AssetName(const std::string& path) {
    std::string_view name(path);
    // The directories go first, so that a dot in a folder name is not taken for the extension:
    // "a.b/fish" gives "fish". Only the last dot counts after that, so "x/fish.big.prefab" gives
    // "fish.big". An empty path gives an empty name.
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name);
}

// Each call makes a new vector, so no two records share one through this function.
FAVector3Ptr Vector(const pb::Vector3& v) {
    return std::make_shared<FAVector3>(FAVector3{v.x(), v.y(), v.z()});
}

template <class Param>
void CopyHead(Param& param, const pb::DataParam& head) {
    param.reference = head.reference();
    param.dataName = head.data_name();
}

// Used for the error text of clips that are not played; the playable kinds never reach it.
const char* ClipKindName(int type) {
    switch (type) {
        case ClipType::None:
            return "None";
        case ClipType::Particle:
            return "Particle";
        case ClipType::FishCameraShake:
            return "FishCameraShake";
        case ClipType::Audio:
            return "Audio";
        default:
            return "unknown";
    }
}

// The position, rotation or scale of a transform clip: what the parameter holds is copied.
std::shared_ptr<Vector3DataParam> TransformVector(bool has, const pb::Vector3DataParam& p, const Where& where,
                                                  std::string_view field) {
    // Presence comes in as a flag because a protobuf getter returns a default message for an unset
    // field, so p alone cannot tell missing from empty.
    if (!has) where.Fail(fmt::format("transform clip changes {0} but has no {0}", field));
    auto param = std::make_shared<Vector3DataParam>();
    // Head and value are each optional here, unlike in TweenVector: what is absent keeps the
    // parameter's default.
    if (p.has_data_param()) CopyHead(*param, p.data_param());
    if (p.has_value()) param->value = Vector(p.value());
    return param;
}

// A tween parameter: its head and its vector must both be there.
std::shared_ptr<Vector3DataParam> TweenVector(bool has, const pb::Vector3DataParam& p, const Where& where,
                                              std::string_view field) {
    if (!has) where.Fail(fmt::format("tween clip has no {}", field));
    if (!p.has_data_param()) where.Fail(fmt::format("tween clip's {} has no data_param", field));
    if (!p.has_value()) where.Fail(fmt::format("tween clip's {} has no value", field));
    auto param = std::make_shared<Vector3DataParam>();
    CopyHead(*param, p.data_param());
    param->value = Vector(p.value());
    return param;
}

std::shared_ptr<StringDataParam> NameParam(bool has, const pb::StringDataParam& p, const Where& where,
                                           std::string_view field) {
    // A missing name is allowed and gives null, so users of clipName and stateName must expect
    // that. A name that is present must still have its head.
    if (!has) return nullptr;
    if (!p.has_data_param()) where.Fail(fmt::format("{} has no data_param", field));
    auto param = std::make_shared<StringDataParam>();
    CopyHead(*param, p.data_param());
    param->value = p.value();
    return param;
}

template <class Record>
std::shared_ptr<Record> MakeClip(const pb::Clip& m) {
    // Fills the fields that every clip kind shares; ConvertClip adds the rest. Record must
    // therefore be a clip type with these members. The index is copied as it stands and plays no
    // part in the ordering of clips.
    auto clip = std::make_shared<Record>();
    clip->name = m.name();
    clip->index = m.index();
    clip->start = m.start();
    clip->duration = m.duration();
    clip->type = m.type();
    return clip;
}

ClipPtr ConvertClip(const pb::Clip& m, const Where& where) {
    // The type number and the payload are separate fields in the document, so each case first
    // checks that they agree. Without the check, the getter would return a default message and a
    // mismatched clip would load with blank values.
    switch (m.type()) {
        case ClipType::Transform: {
            if (m.clip_case() != pb::Clip::kTransformClip) where.Fail("transform clip has no transform_clip");
            const auto& t = m.transform_clip();
            auto clip = MakeClip<TransformClip>(m);
            clip->asset = t.asset();
            clip->changePos = t.change_pos();
            clip->changeRot = t.change_rotation();
            clip->changeSca = t.change_scale();
            clip->changeAct = t.change_active();
            // The four change flags decide what is read. A flag that is set demands its parameter,
            // and a parameter whose flag is off is ignored even when the document holds it.
            if (t.change_active()) {
                if (!t.has_active() || !t.active().has_data_param())
                    where.Fail("transform clip changes active but has no active data_param");
                clip->active = std::make_shared<BooleanDataParam>();
                CopyHead(*clip->active, t.active().data_param());
                clip->active->value = t.active().value();
            }
            if (t.change_pos())
                clip->position = TransformVector(t.has_position(), t.position(), where, "position");
            if (t.change_rotation())
                clip->rotation = TransformVector(t.has_rotation(), t.rotation(), where, "rotation");
            if (t.change_scale()) clip->scale = TransformVector(t.has_scale(), t.scale(), where, "scale");
            return clip;
        }
        case ClipType::Animation: {
            if (m.clip_case() != pb::Clip::kAnimationClip) where.Fail("animation clip has no animation_clip");
            const auto& a = m.animation_clip();
            auto clip = MakeClip<AnimationClip>(m);
            clip->asset = a.asset();
            clip->blendInDuration = a.blend_in_duration();
            clip->blendOutDuration = a.blend_out_duration();
            // The name parameter may be null after this; see NameParam.
            clip->clipName = NameParam(a.has_clip_name(), a.clip_name(), where, "clip_name");
            return clip;
        }
        case ClipType::Animator: {
            if (m.clip_case() != pb::Clip::kAnimatorClip) where.Fail("animator clip has no animator_clip");
            const auto& a = m.animator_clip();
            auto clip = MakeClip<AnimatorClip>(m);
            clip->asset = a.asset();
            clip->blendInDuration = a.blend_in_duration();
            clip->blendOutDuration = a.blend_out_duration();
            clip->stateName = NameParam(a.has_state_name(), a.state_name(), where, "state_name");
            return clip;
        }
        case ClipType::TweenTransform: {
            if (m.clip_case() != pb::Clip::kTweenClip) where.Fail("tween clip has no tween_clip");
            const auto& t = m.tween_clip();
            auto clip = MakeClip<TweenTransformClip>(m);
            clip->asset = t.asset();
            clip->tweenTransformType = t.tween_transform_type();
            // The document's "from" lands in the member called form.
            clip->form = TweenVector(t.has_from(), t.from(), where, "from");
            clip->to = TweenVector(t.has_to(), t.to(), where, "to");
            clip->pathType = t.path_type();
            clip->resolution = t.resolution();
            clip->closePath = t.close_path();
            clip->pathModel = t.path_model();
            clip->lockRotationAxis = t.lock_rotation_axis();
            clip->orientation = t.orientation();
            clip->lookAssetId = t.look_asset_id();
            // Demanded of every tween clip, whatever its orientation says, just like the two ends
            // above and the path below.
            clip->lookPosition =
                TweenVector(t.has_look_position(), t.look_position(), where, "look_position");
            // Only the path's head is required; a path without points is accepted and gives an
            // empty list.
            if (!t.has_path() || !t.path().has_data_param()) where.Fail("tween clip has no path data_param");
            clip->path = std::make_shared<Vector3ListParam>();
            CopyHead(*clip->path, t.path().data_param());
            clip->path->value.reserve(static_cast<std::size_t>(t.path().value_size()));
            for (const auto& point : t.path().value()) clip->path->value.push_back(Vector(point));
            clip->rotateMode = t.rotate_mode();
            clip->useAnimationCurve = t.use_animation_curve();
            clip->ease = t.ease();
            // Keys are read only when the curve is in use, so animationCurve is not set up for a
            // clip that relies on ease. A curve in use with no keys in the document is still
            // created, empty.
            if (t.use_animation_curve()) {
                clip->animationCurve = std::make_shared<AnimationCurve>();
                auto& keys = clip->animationCurve->keys;
                keys.reserve(static_cast<std::size_t>(t.animation_curve_size()));
                for (const auto& k : t.animation_curve()) {
                    // KeyFrame is filled by position, so this order has to match the order of its
                    // members.
                    keys.push_back(KeyFrame{k.time(), k.value(), k.intangent(), k.outtangent(), k.inweight(),
                                            k.outweight(), k.weightedmode()});
                }
            }
            return clip;
        }
        case ClipType::Event: {
            if (m.clip_case() != pb::Clip::kEventClip) where.Fail("event clip has no event_clip");
            auto clip = MakeClip<EventClip>(m);
            clip->eventKey = m.event_clip().event_key();
            return clip;
        }
        // An unplayable clip ends the whole load, unlike a data entry or a graph node of unknown
        // type, which is left out. Fail does not return, so no clip pointer is needed here.
        default:
            where.Fail(
                fmt::format("clip type {} ({}) is out of range: the runtime plays only transform (1), "
                            "animation (2), animator (3), tween (5) and event (8) clips",
                            m.type(), ClipKindName(m.type())));
    }
}

// NaN starts sort first, so that the order is well defined for any input.
bool StartsBefore(const ClipPtr& a, const ClipPtr& b) {
    // A plain < is false both ways for NaN, which would make it equivalent to every number and
    // break the ordering the sort relies on. Here two NaNs are equivalent to each other and come
    // before any number: starts 2, NaN, 1 sort to NaN, 1, 2.
    if (std::isnan(a->start)) return !std::isnan(b->start);
    if (std::isnan(b->start)) return false;
    return a->start < b->start;
}

// Returns null for a type it does not know, and the loader then skips the entry. For a known type
// the value held must be of the same kind, otherwise the load fails.
DataPtr ConvertData(const pb::Data& m, const Where& where) {
    switch (m.type()) {
        case DataType::Int: {
            if (m.value_case() != pb::Data::kValueInt) where.Fail("integer entry has no value_int");
            auto e = std::make_shared<DataInt>();
            e->value = m.value_int().value();
            e->model = m.value_int().model();
            e->min = m.value_int().min();
            e->max = m.value_int().max();
            e->name = m.name();
            e->type = m.type();
            return e;
        }
        case DataType::Boolean: {
            if (m.value_case() != pb::Data::kValueBool) where.Fail("boolean entry has no value_bool");
            auto e = std::make_shared<DataBoolean>();
            e->value = m.value_bool().value();
            e->name = m.name();
            e->type = m.type();
            return e;
        }
        case DataType::String: {
            if (m.value_case() != pb::Data::kValueString) where.Fail("text entry has no value_string");
            auto e = std::make_shared<DataString>();
            e->value = m.value_string().value();
            e->name = m.name();
            e->type = m.type();
            return e;
        }
        case DataType::Vector3: {
            if (m.value_case() != pb::Data::kValueVec3) where.Fail("vector entry has no value_vec3");
            const auto& v = m.value_vec3();
            if (!v.has_value()) where.Fail("vector entry has no value");
            auto e = std::make_shared<DataVector3>();
            e->value = Vector(v.value());
            // This flag is a field of the document, while the source below is built when the
            // message is present. The two are read independently and can differ, so test the
            // pointer before using it.
            e->hasSource = v.has_source_();
            if (v.has_source()) {
                e->source = std::make_shared<DataSourceTransform>();
                e->source->type = v.source().type();
                e->source->asset = v.source().asset();
                e->source->transformType = v.source().transform_type();
            }
            e->name = m.name();
            e->type = m.type();
            return e;
        }
        case DataType::IntList: {
            if (m.value_case() != pb::Data::kValueIntList)
                where.Fail("integer list entry has no value_int_list");
            const auto& l = m.value_int_list();
            auto e = std::make_shared<DataIntList>();
            e->selecterType = l.selecter_type();
            e->list->reserve(static_cast<std::size_t>(l.list_size()));
            for (const auto& item : l.list()) {
                // List items take only value, min and max; their name, type and model keep the
                // defaults.
                DataInt d;
                d.value = item.value();
                d.min = item.min();
                d.max = item.max();
                e->list->push_back(std::move(d));
            }
            // The parameter message that is present picks the selector; selecter_type does not.
            if (l.has_random_selecter_param()) {
                // Random is tested first, so it wins if both parameters are present. With neither,
                // no selector is made, and AddNumber then has no effect on this entry.
                e->selector = std::make_shared<SelectorRandom<DataInt>>(e->list);
            } else if (l.has_sequence_selecter_param()) {
                e->selector = std::make_shared<SelectorSequence<DataInt>>(
                    e->list, l.sequence_selecter_param().reverse());
            }
            e->name = m.name();
            e->type = m.type();
            return e;
        }
        default:
            // Null means "not used here" and is no error.
            return nullptr;
    }
}

}  // namespace

// Appends through the selector's own datalist and not through list. Without a selector the number
// is dropped silently.
void DataIntList::AddNumber(int val) {
    if (!selector) return;
    DataInt item;
    item.value = val;
    selector->datalist->push_back(std::move(item));
}

std::string Stage::variableName() const {
    std::string out = name;
    // Only A to Z are changed, by hand, so the result does not depend on the locale and the bytes
    // of UTF-8 text pass through untouched: "Stage_A1" becomes "stage_a1".
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

void AnimData::LoadFromBytes(std::string_view bcont, std::string_view documentName) {
    // Views the same memory as bytes, without copying, and leaves all the work to the overload
    // below.
    LoadFromBytes(std::span(reinterpret_cast<const std::uint8_t*>(bcont.data()), bcont.size()), documentName);
}

void AnimData::LoadFromBytes(std::span<const std::uint8_t> bcont, std::string_view documentName) {
    // A disposed document stays empty: the call returns without an error and without looking at
    // the bytes.
    if (disposed) return;
    mDocumentName = documentName;

    // The parsed tree only lives for this call: an arena makes building and dropping it cheap.
    // Message trees take roughly ten times their wire size; start with a block of that order so
    // that the arena asks the heap only a few times.
    google::protobuf::ArenaOptions arenaOptions;
    // Eight times the input, held between 1 KB and 256 KB: 100 bytes would give 800 and are raised
    // to 1024, 10 KB gives 80 KB, and from 32 KB of input on the block is 256 KB.
    arenaOptions.start_block_size = std::clamp<std::size_t>(bcont.size() * 8, 1024, 256 * 1024);
    arenaOptions.max_block_size = 256 * 1024;
    google::protobuf::Arena arena(arenaOptions);
    auto* anim = google::protobuf::Arena::CreateMessage<pb::Anim>(&arena);
    engine::ProtobufLogCapture why;  // what the parser says, such as invalid UTF-8 in a text field
    // The parser takes its length as an int. The size test comes first, so the cast in the second
    // half is only reached when the value fits.
    if (bcont.size() > static_cast<std::size_t>(INT_MAX) ||
        !anim->ParseFromArray(bcont.data(), static_cast<int>(bcont.size()))) {
        throw AnimDataError(fmt::format("{}: not a valid fish-animation document ({} bytes){}",
                                        DocumentLabel(mDocumentName), bcont.size(),
                                        why.lines().empty() ? "" : ": " + why.text()));
    }

    Where where{mDocumentName, "assets"};
    // Each collection is emptied just before it is refilled, so a failure part of the way through
    // leaves the sections already converted in place.
    assets.clear();
    assets.reserve(static_cast<std::size_t>(anim->assets_size()));
    for (int i = 0; i < anim->assets_size(); ++i) {
        const pb::Asset& m = anim->assets(i);
        where.item = m.name();
        where.itemIndex = i;
        auto rec = std::make_shared<Asset>();
        rec->name = m.name();
        // Only the bare file name is kept; the directories and extension of the document's path
        // are lost here.
        rec->path = AssetName(m.path());
        // The layer does not come from the document: each asset starts with this value until
        // SetAssetGameLayer gives it another.
        rec->layer = AnimLayerType::DEAD;
        rec->nodeAsset = m.node_asset();
        rec->nodePath = m.node_path();
        rec->parentName = m.parent_name();
        rec->parentPath = m.parent_path();
        rec->init = m.init();
        rec->initAct = m.init_act();
        rec->initActive = m.init_active();
        rec->initPos = m.init_pos();
        rec->initRot = m.init_rot();
        rec->initSca = m.init_sca();
        // As with transform clips, a flag without its vector is an error, while a vector without
        // its flag is ignored. The same goes for rotation and scale below.
        if (m.init_pos()) {
            if (!m.has_init_position()) where.Fail("init_pos is set but init_position is missing");
            rec->initPosition = Vector(m.init_position());
        }
        if (m.init_rot()) {
            if (!m.has_init_rotation()) where.Fail("init_rot is set but init_rotation is missing");
            rec->initRotation = Vector(m.init_rotation());
        }
        if (m.init_sca()) {
            if (!m.has_init_scale()) where.Fail("init_sca is set but init_scale is missing");
            rec->initScale = Vector(m.init_scale());
        }
        assets.push_back(rec);
        // Of several assets with one name, the last is the one found by name, though all stay in
        // assets. The copy pushed above also keeps the record alive, so the key reference stays
        // valid while the pointer is moved.
        assetsDic.insert_or_assign(rec->name, std::move(rec));
    }

    where = Where{mDocumentName, "data"};
    datas.clear();
    datas.reserve(static_cast<std::size_t>(anim->datas_size()));
    for (int i = 0; i < anim->datas_size(); ++i) {
        const pb::Data& m = anim->datas(i);
        where.item = m.name();
        where.itemIndex = i;
        // Entries of unknown type are skipped, so positions in datas can differ from those in the
        // document. If entry 1 of 0, 1, 2 is skipped, entry 2 sits at position 1, but errors still
        // call it #2.
        if (auto entry = ConvertData(m, where)) datas.push_back(std::move(entry));
    }
    for (const auto& entry : datas) {
        // emplace does not replace an existing key, so a clash shows up here and is thrown; for
        // assets and stages the later record wins instead. Skipped entries are not in datas and
        // cannot clash.
        if (!datasDic.emplace(entry->name, entry).second) {
            // A fresh Where carries no item index, so the text names just the section and not the
            // last entry converted.
            Where{mDocumentName, "data"}.Fail(fmt::format("two data entries are named \"{}\"", entry->name));
        }
    }

    events.clear();
    // Events are kept only by name, so their order in the document is not preserved as a list.
    for (const pb::Event& m : anim->events()) {
        auto rec = std::make_shared<Event>();
        rec->name = m.name();
        rec->eventName = m.event_name();
        rec->paramLists.assign(m.params().begin(), m.params().end());
        if (!events.emplace(rec->name, rec).second) {
            Where{mDocumentName, "events"}.Fail(fmt::format("two events are named \"{}\"", rec->name));
        }
    }

    where = Where{mDocumentName, "stages"};
    stages.clear();
    stages.reserve(static_cast<std::size_t>(anim->stages_size()));
    for (int s = 0; s < anim->stages_size(); ++s) {
        // The location is updated on the way down: a new stage resets the track and clip index, so
        // that an error cannot name a track or clip of the stage before.
        const pb::Stage& sm = anim->stages(s);
        where.stage = sm.name();
        where.stageIndex = s;
        where.trackIndex = -1;
        where.clipIndex = -1;
        auto stage = std::make_shared<Stage>();
        stage->name = sm.name();
        stage->assets.assign(sm.assets().begin(), sm.assets().end());
        stage->tracks.reserve(static_cast<std::size_t>(sm.tracks_size()));
        for (int t = 0; t < sm.tracks_size(); ++t) {
            const pb::Track& tm = sm.tracks(t);
            where.track = tm.name();
            where.trackIndex = t;
            auto track = std::make_shared<Track>();
            track->name = tm.name();
            track->stageName = tm.stage_name();
            track->index = tm.index();
            track->clips.reserve(static_cast<std::size_t>(tm.clips_size()));
            for (int c = 0; c < tm.clips_size(); ++c) {
                const pb::Clip& cm = tm.clips(c);
                where.clip = cm.name();
                where.clipIndex = c;
                // Clips are converted in document order, before any sorting, so the clip number in
                // an error is the one in the document.
                track->clips.push_back(ConvertClip(cm, where));
            }
            where.clipIndex = -1;
            // Clips end up ordered by start time. The sort is stable, so clips that start together
            // keep their document order: starts 0, 2, 2, 1 become 0, 1, 2, 2 with the two 2s as
            // they were. The check first spares lists that are already in order the sort and its
            // temporary buffer.
            if (!std::is_sorted(track->clips.begin(), track->clips.end(), StartsBefore)) {
                std::stable_sort(track->clips.begin(), track->clips.end(), StartsBefore);
            }
            stage->tracks.push_back(std::move(track));
        }
        stages.push_back(stage);
        // A repeated stage name makes the later stage the one found by name, while stages keeps
        // both.
        stagesDic.insert_or_assign(stage->name, std::move(stage));
    }

    roots.clear();
    roots.reserve(static_cast<std::size_t>(anim->nodes_size()));
    for (int i = 0; i < anim->nodes_size(); ++i) {
        auto root = std::make_shared<NGRoot>();
        // Starts the path afresh with one element, the number of this root. This also discards
        // what a load that ended in an exception may have left behind.
        mNodePath.assign(1, static_cast<std::size_t>(i));
        CreateRootNode(*root, anim->nodes(i));
        roots.push_back(std::move(root));
    }
    mNodePath.clear();

    // Checked last, when all the sections have been converted, so an error in one of them is
    // reported before a missing setting.
    if (!anim->has_setting()) Where{mDocumentName, "setting"}.Fail("the document has no setting");
    projectName = anim->setting().projectname();
}

// ---- node graph ----

void AnimData::FailNode(std::string_view what) const {
    // The whole path becomes the section text of a Where without indices, which prints it
    // unchanged. A path of 2, 0, 3 reads: node graph, root #2 > child #0 > child #3.
    std::string at = "node graph, root";
    for (std::size_t i = 0; i < mNodePath.size(); ++i) {
        at += i == 0 ? fmt::format(" #{}", mNodePath[i]) : fmt::format(" > child #{}", mNodePath[i]);
    }
    Where{mDocumentName, at}.Fail(what);
}

std::shared_ptr<NGIntDataParam> AnimData::RepeatTimes(const pb::Node& node) const {
    // Every node that is played must carry this, head included. Roots do not pass through here and
    // need none.
    if (!node.has_repeattimes() || !node.repeattimes().has_data_param())
        FailNode("node has no repeatTimes data_param");
    auto param = std::make_shared<NGIntDataParam>();
    CopyHead(*param, node.repeattimes().data_param());
    param->value = node.repeattimes().value();
    return param;
}

// Converts one child and, through the Create methods that call back into this one, everything
// below it. The position is pushed for the time of the call so that FailNode can name the node. It
// is the place in the document, so it stays right even when earlier siblings were left out.
void AnimData::BuildChild(const pb::Node& node, std::vector<NGNodePtr>& nodes, std::size_t position) {
    mNodePath.push_back(position);
    switch (node.nodetype()) {
        case NGNodeType::StageNode:
            CreateStageNode(node, nodes);
            break;
        case NGNodeType::RandomSelecter:
            CreateRandomSelecter(node, nodes);
            break;
        case NGNodeType::NodeSelecter:
            CreateSelectNode(node, nodes);
            break;
        default:
            break;  // not played: left out with everything below it
    }
    mNodePath.pop_back();
}

void AnimData::CreateRootNode(NGRoot& root, const pb::Node& tab) {
    // Only the children of a root are read; its own type, repeat count and payload are not looked
    // at.
    for (int i = 0; i < tab.nodes_size(); ++i)
        BuildChild(tab.nodes(i), root.nodes, static_cast<std::size_t>(i));
}

void AnimData::CreateStageNode(const pb::Node& node, std::vector<NGNodePtr>& nodes) {
    auto n = std::make_shared<NGStageNode>();
    n->nodeType = NGNodeType::StageNode;
    n->repeatTimes = RepeatTimes(node);
    if (node.node_case() != pb::Node::kStageNode) FailNode("stage node has no stageNode");
    const auto& s = node.stagenode();
    n->selecterType = s.selectertype();
    // The list is filled in place before either selector is built from it below.
    n->stages->assign(s.stages().begin(), s.stages().end());
    // The selecter type decides which parameter is required. A type that is neither sequence nor
    // random gets no selector and raises no error, so selector can be null on a loaded node.
    if (n->selecterType == SelecterType::Sequence) {
        if (!s.has_sequenceselecterparam()) FailNode("sequence stage node has no sequenceSelecterParam");
        n->sequenceSelecterParam = std::make_shared<SequenceSelecterParam>();
        n->sequenceSelecterParam->isReverse = s.sequenceselecterparam().reverse();
        n->selector =
            std::make_shared<SelectorSequence<std::string>>(n->stages, n->sequenceSelecterParam->isReverse);
    } else if (n->selecterType == SelecterType::Random) {
        if (!s.has_randomselecterparam()) FailNode("random stage node has no randomSelecterParam");
        const auto& r = s.randomselecterparam();
        n->randomSelecterParam = std::make_shared<RandomSelecterParam>(
            RandomSelecterParam{r.model(), r.min(), r.max(), r.repeat()});
        // The selector is given the stage names only; model, min, max and repeat stay on the node
        // in randomSelecterParam.
        n->selector = std::make_shared<SelectorRandom<std::string>>(n->stages);
    }
    // The node joins its parent's list before its children are converted; they go into the node's
    // own list, so siblings keep their document order.
    nodes.push_back(n);
    for (int i = 0; i < node.nodes_size(); ++i)
        BuildChild(node.nodes(i), n->nodes, static_cast<std::size_t>(i));
}

void AnimData::CreateRandomSelecter(const pb::Node& node, std::vector<NGNodePtr>& nodes) {
    auto n = std::make_shared<NGRandomSelecter>();
    n->nodeType = NGNodeType::RandomSelecter;
    n->repeatTimes = RepeatTimes(node);
    // The payload kind is tested before its content, because the getter would otherwise hand back
    // a default message. No selector is built for this node: it only keeps the parameters and its
    // children.
    if (node.node_case() != pb::Node::kRandomSelecter || !node.randomselecter().has_randomselecterparam())
        FailNode("random selecter has no randomSelecter randomSelecterParam");
    const auto& r = node.randomselecter().randomselecterparam();
    n->randomSelecterParam =
        std::make_shared<RandomSelecterParam>(RandomSelecterParam{r.model(), r.min(), r.max(), r.repeat()});
    nodes.push_back(n);
    for (int i = 0; i < node.nodes_size(); ++i)
        BuildChild(node.nodes(i), n->nodes, static_cast<std::size_t>(i));
}

void AnimData::CreateSelectNode(const pb::Node& node, std::vector<NGNodePtr>& nodes) {
    auto n = std::make_shared<NGSelectNode>();
    n->nodeType = NGNodeType::NodeSelecter;
    n->repeatTimes = RepeatTimes(node);
    // The three conditions run from the outside in: the right payload, then a value in it, then
    // the value's head. All of them lead to the same error text.
    if (node.node_case() != pb::Node::kSelectNode || !node.selectnode().has_value() ||
        !node.selectnode().value().has_data_param())
        FailNode("select node has no selectNode value data_param");
    const auto& v = node.selectnode().value();
    n->value = std::make_shared<NGIntAllDataParam>();
    CopyHead(*n->value, v.data_param());
    n->value->value = v.value();
    nodes.push_back(n);
    for (int i = 0; i < node.nodes_size(); ++i)
        BuildChild(node.nodes(i), n->nodes, static_cast<std::size_t>(i));
}

// ---- lookups and setters ----

namespace {
template <class T>
std::shared_ptr<T> Find(const NameMap<T>& map, std::string_view name) {
    // A name that is not there gives null and leaves the map unchanged, which operator[] would not
    // do.
    const auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}
}  // namespace

// The entry returned is the same object that datas holds and the setters change, so later changes
// show through it. It stays alive for its holder even after Dispose.
DataPtr AnimData::GetData(std::string_view dataId) const {
    return Find(datasDic, dataId);
}

std::shared_ptr<Asset> AnimData::GetAssetInfo(std::string_view assetId) const {
    return Find(assetsDic, assetId);
}

std::shared_ptr<Event> AnimData::GetEvent(std::string_view eventname) const {
    return Find(events, eventname);
}

void AnimData::SetAssetGameLayer(std::string_view assetId, int layer) {
    auto asset = GetAssetInfo(assetId);
    // With repeated asset names, only the asset the dictionary kept is changed.
    if (!asset) {
        if (disposed) return;  // nothing is left to set once the document is gone
        throw AnimDataError(fmt::format("{}: no asset \"{}\"", DocumentLabel(mDocumentName), assetId));
    }
    asset->layer = layer;
}

// Finds an entry for the setters and checks its kind; `kind` is only the wording for the error.
// Null comes back solely after Dispose, so a setter that gets null can just return. The pointer is
// not owned and is good only while the dictionary holds the entry.
template <class T>
T* AnimData::Entry(std::string_view name, std::string_view kind) {
    const auto it = datasDic.find(name);
    // A name the document lacks is as wrong as an entry of another kind: a script's typo must show.
    if (it == datasDic.end()) {
        if (disposed) return nullptr;  // nothing is left to set once the document is gone
        throw AnimDataError(fmt::format("{}: no data entry \"{}\"", DocumentLabel(mDocumentName), name));
    }
    // The real class of the record decides, not its type number, which appears only in the
    // message.
    auto* entry = dynamic_cast<T*>(it->second.get());
    if (entry == nullptr) {
        throw AnimDataError(fmt::format("{}: data entry \"{}\" (type {}) is not {}",
                                        DocumentLabel(mDocumentName), name, it->second->type, kind));
    }
    return entry;
}

// The value is stored as given; the entry's min and max are not applied to it.
void AnimData::SetDataValueInt(std::string_view name, int value) {
    if (auto* e = Entry<DataInt>(name, "an integer entry")) e->value = value;
}

void AnimData::SetDataValueBool(std::string_view name, bool value) {
    if (auto* e = Entry<DataBoolean>(name, "a boolean entry")) e->value = value;
}

void AnimData::SetDataValueString(std::string_view name, std::string value) {
    if (auto* e = Entry<DataString>(name, "a text entry")) e->value = std::move(value);
}

void AnimData::SetDataValueFloat3(std::string_view name, float x, float y, float z) {
    auto* e = Entry<DataVector3>(name, "a vector entry");
    if (e == nullptr) return;
    // Entries loaded from a document already have a vector, and it is changed in place, so anyone
    // holding that vector sees the new numbers.
    if (!e->value) e->value = std::make_shared<FAVector3>();
    e->value->x = x;
    e->value->y = y;
    e->value->z = z;
}

void AnimData::SetDataValueIntList(std::string_view name, const std::vector<int>& list) {
    auto* e = Entry<DataIntList>(name, "an integer list entry");
    if (e == nullptr) return;
    // The list is emptied and refilled, not replaced by a new one, and the selector is left alone.
    // The new items carry only a value, so the min and max the old ones had are gone.
    e->list->clear();
    for (int v : list) {
        DataInt item;
        item.value = v;
        e->list->push_back(std::move(item));
    }
}

void AnimData::Dispose() {
    if (disposed) return;
    // Set first and never cleared in this code: from here on, loading returns at once, and lookups
    // find empty dictionaries. Records that someone else still holds live on until released.
    disposed = true;
    assets.clear();
    audios.clear();
    datas.clear();
    events.clear();
    stages.clear();
    roots.clear();
    assetsDic.clear();
    datasDic.clear();
    stagesDic.clear();
    loadMarkers.clear();
}

}  // namespace Fishing::FishAnim
