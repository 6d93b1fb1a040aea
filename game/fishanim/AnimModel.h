#pragma once
// The records a converted fish-animation document is made of. They are plain mutable objects
// owned by the AnimData that holds them; records that other runtime objects keep hold of
// (stages, tracks, clips, parameters, vectors) are shared, and a vector changed in place is seen
// by every holder.
#include <memory>
#include <string>
#include <vector>

#include "game/fishanim/Selectors.h"

namespace Fishing::FishAnim {

// Integer codes stored in the records' int fields.
struct DataType {
    enum : int {
        None = 0,
        Int = 1,
        Float = 2,
        Boolean = 3,
        String = 4,
        Vector1 = 5,
        Vector2 = 6,
        Vector3 = 7,
        IntList = 8,
        FloatList = 9,
        BooleanList = 10,
        StringList = 11,
        Vector1List = 12,
        Vector2List = 13,
        Vector3List = 14,
    };
};

struct ClipType {
    enum : int {
        None = 0,
        Transform = 1,
        Animation = 2,
        Animator = 3,
        Particle = 4,
        TweenTransform = 5,
        FishCameraShake = 6,
        Audio = 7,
        Event = 8,
    };
};

struct TWEEN_TRANSFORM_TYPE {
    enum : int { POSITION = 0, ROTATION = 1, SCALE = 2 };
};

// Layer numbers of asset records; each names the interface panel the asset is shown in.
struct AnimLayerType {
    enum : int { COMMON = 10, DEAD = 13, SKILL = 16, ABOVEUI = 19, UIBATTLE = 21, ORTHOGONAL = 23 };
};

struct FAVector2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct FAVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

using FAVector3Ptr = std::shared_ptr<FAVector3>;

struct Version {
    int code = 0;
};

// Result of a tween clip's vector lookup.
struct DataPack {
    int layer = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Asset {
    std::string name;
    std::string path;
    int layer = 0;
    bool nodeAsset = false;
    std::string nodePath;
    std::string parentName;
    std::string parentPath;
    // Carried from the document, not applied by the runtime.
    bool init = true;
    bool initAct = true;
    bool initActive = false;
    bool initPos = false;
    FAVector3Ptr initPosition;
    bool initRot = false;
    FAVector3Ptr initRotation;
    bool initSca = false;
    FAVector3Ptr initScale;
};

struct Audio {};

// ---- data sources ----

struct PublishDataSource {
    virtual ~PublishDataSource() = default;
    int type = 0;
};

struct DataSourceTransform : PublishDataSource {
    std::string asset;
    int transformType = 0;
};

// ---- data entries ----

struct DataBase {
    virtual ~DataBase() = default;
    std::string name;
    int type = DataType::None;
};

using DataPtr = std::shared_ptr<DataBase>;

struct DataInt : DataBase {
    int value = 0;
    int model = 0;
    int min = 0;
    int max = 0;
};

struct DataFloat : DataBase {
    double value = 0.0;
    int model = 0;
    double min = 0.0;
    double max = 0.0;
};

struct DataBoolean : DataBase {
    bool value = false;
};

struct DataString : DataBase {
    std::string value;
};

struct DataVector1 : DataBase {
    float value = 0.0f;
    int axisType = 0;
    bool hasSource = false;
    std::shared_ptr<DataSourceTransform> source;
};

struct DataVector2 : DataBase {
    float value1 = 0.0f;
    float value2 = 0.0f;
    int axisType = 0;
    bool hasSource = false;
    std::shared_ptr<DataSourceTransform> source;
};

struct DataVector3 : DataBase {
    FAVector3Ptr value;
    bool hasSource = false;
    std::shared_ptr<DataSourceTransform> source;
};

struct DataList : DataBase {
    int selecterType = 0;
    std::shared_ptr<SequenceSelecterParam> sequenceSelecterParam;
    std::shared_ptr<RandomSelecterParam> randomSelecterParam;
};

struct DataIntList : DataList {
    // Shared with the selector, which hands out these very items.
    SharedList<DataInt> list = std::make_shared<std::vector<DataInt>>();
    std::shared_ptr<Selector<DataInt>> selector;

    // Appends an item through the selector; a list without a selector is left alone.
    void AddNumber(int val);
};

struct DataFloatList : DataList {
    std::vector<DataFloat> list;
};

struct DataBooleanList : DataList {
    std::vector<DataBoolean> list;
};

struct DataStringList : DataList {
    std::vector<DataString> list;
};

struct DataVector1List : DataList {
    std::vector<DataVector1> list;
};

struct DataVector2List : DataList {
    std::vector<DataVector2> list;
};

struct DataVector3List : DataList {
    std::vector<DataVector3> list;
};

// ---- parameters: a value given literally or taken from the data entry named dataName ----

struct DataParam {
    virtual ~DataParam() = default;
    bool reference = false;
    std::string dataName;
};

struct IntDataParam : DataParam {
    int value = 0;
};

struct FloatDataParam : DataParam {
    float value = 0.0f;
};

struct BooleanDataParam : DataParam {
    bool value = false;
};

struct StringDataParam : DataParam {
    std::string value;
};

struct Vector2DataParam : DataParam {
    std::shared_ptr<FAVector2> value;
};

struct Vector3DataParam : DataParam {
    FAVector3Ptr value;
};

struct Vector3ListParam : DataParam {
    std::vector<FAVector3Ptr> value;
};

// ---- events, curves ----

struct Event {
    std::string name;
    std::string eventName;
    std::vector<std::string> paramLists;
};

struct KeyFrame {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    float inWeight = 0.0f;
    float outWeight = 0.0f;
    int weightedMode = 0;
};

struct AnimationCurve {
    std::vector<KeyFrame> keys;
};

// ---- clips ----

struct Clip {
    virtual ~Clip() = default;
    std::string name;
    int index = 0;
    float start = 0.0f;
    float duration = 0.0f;
    int type = ClipType::None;
};

using ClipPtr = std::shared_ptr<Clip>;

struct TransformClip : Clip {
    std::string asset;
    bool changePos = false;
    std::shared_ptr<Vector3DataParam> position;
    bool changeRot = false;
    std::shared_ptr<Vector3DataParam> rotation;
    bool changeSca = false;
    std::shared_ptr<Vector3DataParam> scale;
    bool changeAct = false;
    std::shared_ptr<BooleanDataParam> active;
};

struct AnimationClip : Clip {
    std::string asset;
    std::shared_ptr<StringDataParam> clipName;
    float blendInDuration = 0.0f;
    float blendOutDuration = 0.0f;
};

struct AnimatorClip : Clip {
    std::string asset;
    std::shared_ptr<StringDataParam> stateName;
    float blendInDuration = 0.0f;
    float blendOutDuration = 0.0f;
};

struct AudioClip : Clip {
    std::string audio;
    bool loop = false;
    float volume = 0.0f;
};

struct EventClip : Clip {
    std::string eventKey;
};

struct ParticleClip : Clip {
    std::string asset;
};

struct TweenTransformClip : Clip {
    std::string asset;
    int tweenTransformType = TWEEN_TRANSFORM_TYPE::POSITION;
    std::shared_ptr<Vector3DataParam> form;  // the start parameter
    std::shared_ptr<Vector3DataParam> to;
    int pathType = 0;
    int resolution = 0;
    bool closePath = false;
    int pathModel = 0;
    int lockRotationAxis = 0;
    int orientation = 0;
    std::string lookAssetId;
    std::shared_ptr<Vector3DataParam> lookPosition;
    std::shared_ptr<Vector3ListParam> path;
    int rotateMode = 0;
    bool useAnimationCurve = false;
    std::shared_ptr<AnimationCurve> animationCurve;
    int ease = 0;
};

struct CameraShakeClip : Clip {
    std::string camera;
    std::shared_ptr<Vector3DataParam> direction;
    std::shared_ptr<AnimationCurve> animationCurve;
};

// ---- tracks and stages ----

struct Track {
    std::string name;
    std::string stageName;
    int index = 0;
    std::vector<ClipPtr> clips;
};

struct Stage {
    std::string name;
    std::vector<std::string> assets;
    std::vector<std::shared_ptr<Track>> tracks;

    // The name in lower case (ASCII letters).
    std::string variableName() const;
};

// ---- authoring-side records: part of the model, neither filled nor read by the runtime ----

struct ProjectSetting {
    std::string fishId;
    bool userInitSetting = false;
    std::string fishAsset;
    bool userInitPosition = false;
    bool userInitRotation = false;
    bool userInitScale = false;
    std::string outName;
    std::string outPath;
    std::string assetDefaultLayer;
};

}  // namespace Fishing::FishAnim
