// The runtime model's lookups and the setters scripts use.
#include <memory>
#include <string>
#include <vector>

#include "FishAnimTestUtil.h"

namespace fishanim_test {
namespace {

using namespace Fishing::FishAnim;

// Every test gets its own data, loaded from one document with an entry of each kind the setters
// handle, so a change made in one test cannot reach another.
class AnimDataSetters : public ::testing::Test {
protected:
    void SetUp() override {
        // "flag" has no value written and so starts as false. "picks" and "bare" hold the same
        // list and differ only in the selector parameter, which gives "picks" a selector and
        // leaves "bare" without one.
        data.LoadFromBytes(Doc(R"({
            "datas":[
              {"name":"count","type":1,"valueInt":{"value":1}},
              {"name":"flag","type":3,"valueBool":{}},
              {"name":"label","type":4,"valueString":{"value":"old"}},
              {"name":"target","type":7,"valueVec3":{"value":{"x":1,"y":2,"z":3}}},
              {"name":"picks","type":8,"valueIntList":{"sequenceSelecterParam":{},"list":[{"value":4}]}},
              {"name":"bare","type":8,"valueIntList":{"list":[{"value":4}]}}],
            "assets":[{"name":"fish","path":"Fish/F.prefab"}],
            "setting":{}})"));
    }

    // Finds an entry and casts it to the kind the test expects. The result refers to the live
    // entry, so tests can change it as well as read it.
    template <class T>
    T& Entry(const char* name) {
        auto* entry = dynamic_cast<T*>(data.GetData(name).get());
        EXPECT_NE(entry, nullptr) << name;
        return *entry;
    }

    AnimData data;
};

TEST_F(AnimDataSetters, SetValuesOfTheirOwnKind) {
    data.SetDataValueInt("count", 9);
    data.SetDataValueBool("flag", true);
    data.SetDataValueString("label", "new");
    EXPECT_EQ(Entry<DataInt>("count").value, 9);
    EXPECT_TRUE(Entry<DataBoolean>("flag").value);
    EXPECT_EQ(Entry<DataString>("label").value, "new");
}

// A setter never creates an entry: after all the failed calls the name still finds nothing. The
// layer setter searches the assets, the others the data entries.
TEST_F(AnimDataSetters, UnknownNamesAreAnErrorAndChangeNothing) {
    EXPECT_THROW(data.SetDataValueInt("nope", 1), AnimDataError);
    EXPECT_THROW(data.SetDataValueBool("nope", true), AnimDataError);
    EXPECT_THROW(data.SetDataValueString("nope", "x"), AnimDataError);
    EXPECT_THROW(data.SetDataValueFloat3("nope", 1, 1, 1), AnimDataError);
    EXPECT_THROW(data.SetDataValueIntList("nope", {1}), AnimDataError);
    EXPECT_THROW(data.SetAssetGameLayer("nope", 10), AnimDataError);
    EXPECT_EQ(data.GetData("nope"), nullptr);
}

// These names exist but belong to entries of other kinds. Reading back "old" and 1 afterwards
// shows that the kind is checked before anything is written.
TEST_F(AnimDataSetters, EntryOfAnotherKindIsAnErrorAndStaysUnchanged) {
    EXPECT_THROW(data.SetDataValueInt("label", 3), AnimDataError);
    EXPECT_EQ(Entry<DataString>("label").value, "old");
    EXPECT_THROW(data.SetDataValueString("count", "x"), AnimDataError);
    EXPECT_THROW(data.SetDataValueBool("target", true), AnimDataError);
    EXPECT_THROW(data.SetDataValueFloat3("count", 0, 0, 0), AnimDataError);
    EXPECT_THROW(data.SetDataValueIntList("count", {}), AnimDataError);
    EXPECT_EQ(Entry<DataInt>("count").value, 1);
}

// The pointer is taken before the change. The setter has to write into the existing vector,
// because a new one would leave earlier holders with 1, 2, 3.
TEST_F(AnimDataSetters, VectorChangesInPlaceForEveryHolder) {
    const FAVector3Ptr held = Entry<DataVector3>("target").value;
    data.SetDataValueFloat3("target", 7, 8, 9);
    EXPECT_EQ(Entry<DataVector3>("target").value, held);
    EXPECT_EQ(held->x, 7.0f);
    EXPECT_EQ(held->y, 8.0f);
    EXPECT_EQ(held->z, 9.0f);
}

TEST_F(AnimDataSetters, IntegerListItemsAreReplacedUnderTheSelector) {
    auto& picks = Entry<DataIntList>("picks");
    auto* sequence = dynamic_cast<SelectorSequence<DataInt>*>(picks.selector.get());
    ASSERT_NE(sequence, nullptr);
    // Moves the selector off its first position, so that a reset to 0 by the setter would be
    // noticed.
    sequence->index = 1;

    data.SetDataValueIntList("picks", {2, 0, 1});
    ASSERT_EQ(sequence->datalist->size(), 3u);
    EXPECT_EQ((*sequence->datalist)[0].value, 2);
    EXPECT_EQ((*sequence->datalist)[2].value, 1);
    EXPECT_EQ(sequence->index, 1) << "the selector's position is kept";

    // An empty list is a valid value. The entry and its selector use the same list, so both are
    // empty afterwards.
    data.SetDataValueIntList("picks", {});
    EXPECT_TRUE(picks.list->empty());
    EXPECT_TRUE(sequence->datalist->empty());
}

// With a selector the list grows from {4} to {4, 6}. Without one the call is ignored and does not
// throw.
TEST_F(AnimDataSetters, AddNumberNeedsASelector) {
    auto& picks = Entry<DataIntList>("picks");
    picks.AddNumber(6);
    ASSERT_EQ(picks.list->size(), 2u);
    EXPECT_EQ(picks.list->back().value, 6);

    auto& bare = Entry<DataIntList>("bare");
    bare.AddNumber(6);
    EXPECT_EQ(bare.list->size(), 1u);
}

TEST_F(AnimDataSetters, AssetLayerCanBeMoved) {
    data.SetAssetGameLayer("fish", AnimLayerType::ORTHOGONAL);
    EXPECT_EQ(data.GetAssetInfo("fish")->layer, AnimLayerType::ORTHOGONAL);
}

TEST_F(AnimDataSetters, DisposeDropsEverythingOnce) {
    // This reference is taken before Dispose, because the lookup returns null afterwards. It keeps
    // the record alive for the last check.
    const auto asset = data.GetAssetInfo("fish");
    data.Dispose();
    EXPECT_TRUE(data.disposed);
    EXPECT_EQ(data.GetAssetInfo("fish"), nullptr);
    EXPECT_EQ(data.GetData("count"), nullptr);
    EXPECT_TRUE(data.assets.empty());
    EXPECT_TRUE(data.datas.empty());
    EXPECT_TRUE(data.stagesDic.empty());
    // "label" is a string entry, so on live data this call would throw. After Dispose the setter
    // returns quietly, and a second Dispose does nothing either.
    EXPECT_NO_THROW(data.SetDataValueInt("label", 1));
    EXPECT_NO_THROW(data.Dispose());
    EXPECT_EQ(asset->name, "fish") << "a record someone still holds stays valid";
}

TEST(StageRecord, VariableNameIsTheLowerCaseName) {
    Stage stage;
    stage.name = "Swim_A2";
    EXPECT_EQ(stage.variableName(), "swim_a2");
}

}  // namespace
}  // namespace fishanim_test
