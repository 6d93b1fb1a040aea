#pragma once
// One converted fish-animation document: the records a director plays, with lookups by name and
// the setters through which scripts change data values at run time.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/fishanim/AnimModel.h"
#include "game/fishanim/NodeGraph.h"

namespace RAZoro::FishAnim::Protobuf {
class Anim;
class Node;
}  // namespace RAZoro::FishAnim::Protobuf

namespace Fishing::FishAnim {

// A document that cannot be converted, or a setter used on an entry of another kind.
class AnimDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
using NameMap = std::map<std::string, std::shared_ptr<T>, std::less<>>;

class AnimData {
public:
    AnimData() = default;
    AnimData(const AnimData&) = delete;
    AnimData& operator=(const AnimData&) = delete;

    // Parses one serialised Anim document and fills this object from it. Throws AnimDataError
    // when the bytes are not a valid document or the document lacks a part the runtime reads;
    // what was filled before the failure stays. `documentName` (the asset's name) goes into the
    // error text. A disposed object is left alone.
    void LoadFromBytes(std::span<const std::uint8_t> bcont, std::string_view documentName = {});
    void LoadFromBytes(std::string_view bcont, std::string_view documentName = {});

    // Node-graph builders: each appends what it builds to `nodes` (the root: to its own children)
    // and then builds the message's children below it. Children of a kind other than stage node
    // (1), random selecter (2) and select node (4) are left out with their subtrees.
    void CreateRootNode(NGRoot& root, const RAZoro::FishAnim::Protobuf::Node& tab);
    void CreateStageNode(const RAZoro::FishAnim::Protobuf::Node& node, std::vector<NGNodePtr>& nodes);
    void CreateRandomSelecter(const RAZoro::FishAnim::Protobuf::Node& node, std::vector<NGNodePtr>& nodes);
    void CreateSelectNode(const RAZoro::FishAnim::Protobuf::Node& node, std::vector<NGNodePtr>& nodes);

    // The playlist of root `index` (from 0): empty for an index outside the roots. Walks the
    // graph with the data values set at this moment.
    std::vector<std::string> GetStageNames(int index);
    void GetStagesWithRootNode(const NGRoot& root, std::vector<std::string>& stageNames);
    void GetStagesWithStageNode(NGStageNode& stagenode, std::vector<std::string>& stageNames);
    void GetStagesWithSelectNode(const NGSelectNode& selectnode, std::vector<std::string>& stageNames);

    // Lookups; none when the name is unknown or the object is disposed.
    DataPtr GetData(std::string_view dataId) const;
    std::shared_ptr<Asset> GetAssetInfo(std::string_view assetId) const;
    std::shared_ptr<Event> GetEvent(std::string_view eventname) const;

    void SetAssetGameLayer(std::string_view assetId, int layer);
    // Each setter changes nothing for an unknown name and throws AnimDataError when the entry is
    // of another kind.
    void SetDataValueInt(std::string_view name, int value);
    void SetDataValueBool(std::string_view name, bool value);
    void SetDataValueString(std::string_view name, std::string value);
    // Changes the entry's vector in place, so every holder of it sees the new values.
    void SetDataValueFloat3(std::string_view name, float x, float y, float z);
    // Replaces the items in place; the entry's selector keeps its position.
    void SetDataValueIntList(std::string_view name, const std::vector<int>& list);

    // Drops every collection; later conversions, lookups and setters do nothing.
    void Dispose();

    std::string projectName;
    std::shared_ptr<Version> version;
    std::vector<std::shared_ptr<Asset>> assets;
    std::vector<std::shared_ptr<Audio>> audios;
    std::vector<DataPtr> datas;
    NameMap<Event> events;
    std::vector<std::shared_ptr<Stage>> stages;
    std::vector<std::shared_ptr<NGRoot>> roots;
    NameMap<Asset> assetsDic;
    NameMap<DataBase> datasDic;
    NameMap<Stage> stagesDic;
    std::map<std::string, bool, std::less<>> loadMarkers;
    bool disposed = false;

private:
    void BuildChild(const RAZoro::FishAnim::Protobuf::Node& node, std::vector<NGNodePtr>& nodes,
                    std::size_t position);
    std::shared_ptr<NGIntDataParam> RepeatTimes(const RAZoro::FishAnim::Protobuf::Node& node) const;
    void WalkChild(NGNode& child, std::vector<std::string>& stageNames);
    [[noreturn]] void FailNode(std::string_view what) const;

    template <class T>
    T* Entry(std::string_view name, std::string_view kind);

    std::string mDocumentName;
    // Position of the node being built, root first; only read for error texts.
    std::vector<std::size_t> mNodePath;
};

// The authoring side's form of a document; part of the model, never filled by the runtime.
struct FishAnimData {
    std::string projectName;
    std::shared_ptr<Version> version;
    std::vector<std::shared_ptr<Asset>> assets;
    std::vector<std::shared_ptr<Audio>> audios;
    std::vector<DataPtr> datas;
    NameMap<Event> events;
    std::vector<std::shared_ptr<Stage>> stages;
    std::vector<std::shared_ptr<NGRoot>> roots;
    ProjectSetting setting;
};

}  // namespace Fishing::FishAnim
