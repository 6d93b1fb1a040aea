#include "engine/assets/AssetBundle.h"

#include <algorithm>
#include <cstring>

#include "engine/assets/Assets.h"
#include "engine/assets/BinaryIO.h"
#include "engine/assets/ComponentFields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "utility/security/Crc32.h"
#include "utility/strings/Text.h"

namespace engine {

namespace {

using RAZoro::Orbit::Tools::Strings::EqualsIgnoreCase;

// Loaded bundles, oldest first; assets kept alive after an unload without their objects.
std::vector<std::unique_ptr<AssetBundle>>& bundles() {
    static std::vector<std::unique_ptr<AssetBundle>> v;
    return v;
}
std::vector<std::unique_ptr<Object>>& keptAssets() {
    static std::vector<std::unique_ptr<Object>> v;
    return v;
}

constexpr int kMaxDepth = 64;
// Smallest table entry: empty name, kind, offset, size, crc.
constexpr uint64_t kMinEntryBytes = 1 + 1 + 8 + 8 + 4;

std::string fileName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string withoutExtension(const std::string& file) {
    auto dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

struct NodeReader {
    BinaryReader& r;
    const AssetResolver& resolve;
    const std::string& where;

    // Reads one object (and its subtree) under `parent`, or as a root of `scene` (null: a template).
    GameObject* read(Transform* parent, Scene* scene, int depth) {
        if (depth > kMaxDepth)
            throw InvalidDataException("objects nest deeper than " + std::to_string(kMaxDepth));
        std::string name = r.ReadString();
        std::string tag = r.ReadString();
        int32_t layer = r.ReadInt32();
        bool active = r.ReadBoolean();
        Vector3 p, s;
        Quaternion q;
        p.x = r.ReadSingle(), p.y = r.ReadSingle(), p.z = r.ReadSingle();
        q.x = r.ReadSingle(), q.y = r.ReadSingle(), q.z = r.ReadSingle(), q.w = r.ReadSingle();
        s.x = r.ReadSingle(), s.y = r.ReadSingle(), s.z = r.ReadSingle();
        GameObject* go = GameObject::CreateIn(parent ? nullptr : scene, name);
        if (depth > 0) {
            fill(go, parent, scene, depth, tag, layer, active, p, q, s);
            return go;
        }
        // The root takes its whole subtree with it when any part of it is bad.
        try {
            fill(go, parent, scene, depth, tag, layer, active, p, q, s);
        } catch (...) {
            Object::DestroyImmediate(go, true);
            throw;
        }
        return go;
    }

    void fill(GameObject* go, Transform* parent, Scene* scene, int depth, const std::string& tag,
              int32_t layer, bool active, const Vector3& p, const Quaternion& q, const Vector3& s) {
        go->setTag(tag);
        go->setLayer(layer);
        if (parent) go->transform()->SetParent(parent, false);
        Transform* t = go->transform();
        t->setLocalPosition(p);
        if (std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
            (q.x != 0 || q.y != 0 || q.z != 0 || q.w != 0))
            t->setLocalRotation(q);
        t->setLocalScale(s);
        uint32_t components = r.Read7BitEncodedInt();
        for (uint32_t i = 0; i < components; ++i) readComponent(*go);
        uint32_t children = r.Read7BitEncodedInt();
        for (uint32_t i = 0; i < children; ++i) read(t, scene, depth + 1);
        if (!active) go->SetActive(false);
    }

    void readComponent(GameObject& go) {
        std::string typeName = r.ReadString();
        auto fields = r.ReadBytes(r.Read7BitEncodedInt());
        const ComponentFieldLoader* loader = ComponentFields::Find(typeName);
        const ComponentType* type = ComponentType::find(typeName);
        if (!type || !type->create) {
            Debug::LogError(where + ": unknown component type \"" + typeName + "\" on \"" + go.name() +
                            "\" skipped");
            return;
        }
        Component* c =
            typeName == ComponentType::of<Transform>().fullName ? go.transform() : go.AddComponent(*type);
        if (!c || !loader) return;
        nlohmann::json j;
        try {
            j = nlohmann::json::from_msgpack(fields);
        } catch (const nlohmann::json::exception& e) {
            throw InvalidDataException("bad fields of \"" + typeName + "\": " + e.what());
        }
        try {
            (*loader)(*c, j, resolve);
        } catch (const std::exception& e) {
            Debug::LogError(where + ": fields of \"" + typeName + "\" on \"" + go.name() + "\": " + e.what());
        }
    }
};

}  // namespace

const std::array<uint8_t, BundleFormat::HeaderSize>& BundleFormat::Header() {
    static const std::array<uint8_t, HeaderSize> header = [] {
        std::array<uint8_t, HeaderSize> h{};
        std::size_t at = 0;
        auto put = [&](const char* s, std::size_t n) {
            std::memcpy(h.data() + at, s, n);
            at += n;
        };
        put(Signature, 7);
        h[at++] = 0;
        for (int i = 3; i >= 0; --i) h[at++] = static_cast<uint8_t>(FormatVersion >> (8 * i));
        put(CompatibleVersion, 5);
        h[at++] = 0;
        put(EngineVersion, 11);
        return h;
    }();
    return header;
}

// --- operations ------------------------------------------------------------------------------------

AssetAsyncOperation::AssetAsyncOperation() : state_(std::make_shared<Task<void>::State>()) {}

void AssetAsyncOperation::completed(std::function<void()> fn) {
    if (!state_->addContinuation(std::move(fn))) fn();
}

void AssetAsyncOperation::finish() {
    done_ = true;
    state_->setValue({});
    state_->finish();
}

std::vector<Object*> AssetBundleRequest::allAssets() const {
    std::vector<Object*> out;
    for (const auto& r : all_)
        if (Object* o = r.get()) out.push_back(o);
    return out;
}

// --- loading ---------------------------------------------------------------------------------------

AssetBundle::AssetBundle(std::string name, std::shared_ptr<Stream> stream)
    : Object(std::move(name)), stream_(std::move(stream)) {}

AssetBundle::~AssetBundle() = default;

std::unique_ptr<AssetBundle> AssetBundle::parse(std::shared_ptr<Stream> stream, std::string& error) {
    try {
        if (!stream || !stream->CanRead() || !stream->CanSeek()) {
            error = "the stream cannot be read and sought";
            return nullptr;
        }
        stream->SetPosition(0);
        std::array<uint8_t, BundleFormat::HeaderSize> header{};
        if (stream->Length() < static_cast<int64_t>(header.size())) {
            error = "the stream is too short for a bundle";
            return nullptr;
        }
        stream->ReadExactly(header);
        if (header != BundleFormat::Header()) {
            error = "the stream does not start with the bundle header";
            return nullptr;
        }
        BinaryReader r(*stream);
        uint8_t tocMagic[5]{};
        stream->ReadExactly(std::span<uint8_t>(tocMagic, 5));
        if (tocMagic[0] != 0 || std::memcmp(tocMagic + 1, "TOC1", 4) != 0) {
            error = "the bundle's table is missing or of an unknown version";
            return nullptr;
        }
        std::string name = r.ReadString();
        uint8_t flags = r.ReadByte();
        uint32_t count = r.Read7BitEncodedInt();
        if (count > r.Remaining() / kMinEntryBytes) throw EndOfStreamException();
        auto bundle = std::unique_ptr<AssetBundle>(new AssetBundle(name, stream));
        bundle->streamedScenes_ = (flags & 1) != 0;
        bundle->entries_.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            Entry e;
            e.name = r.ReadString();
            uint8_t kind = r.ReadByte();
            if (kind < 1 || kind > 7)
                throw InvalidDataException("entry \"" + e.name + "\" has an unknown kind");
            e.kind = static_cast<AssetKind>(kind);
            e.offset = r.ReadUInt64();
            e.size = r.ReadUInt64();
            e.crc = r.ReadUInt32();
            if ((e.kind == AssetKind::Scene) != bundle->streamedScenes_)
                throw InvalidDataException("entry \"" + e.name + "\" does not fit the bundle's kind");
            bundle->entries_.push_back(std::move(e));
        }
        bundle->dataStart_ = stream->Position();
        bundle->tableSize_ = bundle->dataStart_;
        const uint64_t data = static_cast<uint64_t>(stream->Length() - bundle->dataStart_);
        for (const auto& e : bundle->entries_)
            if (e.offset > data || e.size > data - e.offset)
                throw InvalidDataException("entry \"" + e.name + "\" lies beyond the end of the stream");
        return bundle;
    } catch (const EndOfStreamException&) {
        error = "the bundle is truncated";
    } catch (const std::exception& e) {
        error = e.what();
    }
    return nullptr;
}

AssetBundle* AssetBundle::adopt(std::unique_ptr<AssetBundle> bundle) {
    // A bundle still being unloaded holds its name until the unload completes.
    for (const auto& b : bundles())
        if (b->name() == bundle->name()) {
            Debug::LogError(
                "The AssetBundle '" + bundle->name() +
                "' can't be loaded because another AssetBundle with the same files is already loaded.");
            return nullptr;
        }
    bundles().push_back(std::move(bundle));
    return bundles().back().get();
}

AssetBundle* AssetBundle::LoadFromStream(std::shared_ptr<Stream> stream) {
    std::string error;
    auto bundle = parse(std::move(stream), error);
    if (!bundle) {
        Debug::LogError("Failed to read the AssetBundle from its stream: " + error);
        return nullptr;
    }
    return adopt(std::move(bundle));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromStreamAsync(std::shared_ptr<Stream> stream) {
    auto op = std::make_shared<AssetBundleCreateRequest>();
    MainThreadQueue::post([op, stream = std::move(stream)]() mutable {
        op->bundle_ = Ref<AssetBundle>(LoadFromStream(std::move(stream)));
        op->finish();
    });
    return op;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<AssetBundle*> out;
    for (const auto& b : bundles())
        if (b->alive()) out.push_back(b.get());
    return out;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    for (AssetBundle* b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    if (streamedScenes_) return out;
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    if (!streamedScenes_) return out;
    for (const auto& e : entries_) out.push_back(e.name);
    return out;
}

int AssetBundle::findEntry(const std::string& name) const {
    if (name.empty()) return -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (EqualsIgnoreCase(entries_[i].name, name)) return static_cast<int>(i);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (EqualsIgnoreCase(fileName(entries_[i].name), name)) return static_cast<int>(i);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (EqualsIgnoreCase(withoutExtension(fileName(entries_[i].name)), name)) return static_cast<int>(i);
    return -1;
}

bool AssetBundle::Contains(const std::string& name) const {
    return findEntry(name) >= 0;
}

AssetBundle::EntryBytes AssetBundle::readEntry(const Entry& e, bool mayShare) {
    if (!stream_ || !stream_->CanRead()) throw IOException("the bundle's stream is closed");
    stream_->SetPosition(dataStart_ + static_cast<int64_t>(e.offset));
    BinaryReader r(*stream_);
    if (e.size > r.Remaining()) throw EndOfStreamException();
    using RAZoro::Orbit::Tools::Security::Crc32;
    const auto size = static_cast<std::size_t>(e.size);
    const auto damaged = [&] {
        return InvalidDataException("the data of \"" + e.name + "\" is damaged (checksum mismatch)");
    };
    // Memory the stream shares is checked where it lies and kept, not copied; only by an entry that
    // is most of the stream, which, kept after an unload, then holds at most as much again as itself.
    if (mayShare && e.size >= static_cast<uint64_t>(stream_->Length()) / 2)
        if (auto shared = stream_->ShareBuffer(static_cast<int64_t>(e.size));
            shared.holder && shared.bytes.size() == size) {
            if (Crc32::Compute(shared.bytes) != e.crc) throw damaged();
            stream_->SetPosition(stream_->Position() + static_cast<int64_t>(size));
            return {{}, std::move(shared)};
        }
    // Piece by piece, each checked while it is still in the cache. Appended rather than read into
    // resized bytes, which would first be filled with zeros; from a stream that holds them in
    // memory, copied straight out of it.
    constexpr std::size_t kPiece = 128 << 10;
    std::vector<uint8_t> bytes;
    bytes.reserve(size);
    uint32_t crc = Crc32::Compute(std::span<const uint8_t>());
    if (const auto view = stream_->PeekBuffer(static_cast<int64_t>(e.size)); view.size() == size) {
        for (std::size_t at = 0; at < size; at += kPiece) {
            bytes.insert(bytes.end(), view.begin() + at, view.begin() + std::min(size, at + kPiece));
            crc = Crc32::Compute(~crc, std::span<const uint8_t>(bytes).subspan(at));
        }
        stream_->SetPosition(stream_->Position() + static_cast<int64_t>(size));
    } else {
        thread_local std::vector<uint8_t> scratch(kPiece);
        while (bytes.size() < size) {
            const std::span<uint8_t> piece(scratch.data(), std::min(kPiece, size - bytes.size()));
            stream_->ReadExactly(piece);
            crc = Crc32::Compute(~crc, piece);
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
    }
    if (crc != e.crc) throw damaged();
    return {std::move(bytes), {}};
}

Object* AssetBundle::resolveReference(const std::string& name) {
    if (Object* o = LoadAsset(name); o && Contains(name)) return o;
    for (AssetBundle* b : GetAllLoadedAssetBundles())
        if (b != this && !b->unloading_ && b->Contains(name)) return b->LoadAsset(name);
    return nullptr;
}

void AssetBundle::decode(int index, EntryBytes bytes, Loaded& out) {
    const Entry& e = entries_[static_cast<std::size_t>(index)];
    // Raw bytes become the asset as they are; other kinds are read from them (no copy either way).
    std::vector<uint8_t> raw;
    if (e.kind == AssetKind::Bytes) raw = std::move(bytes.own);
    auto source = std::make_shared<MemoryStream>(std::move(bytes.own), false);
    BinaryReader r(*source);
    const std::string where = "AssetBundle '" + name() + "', asset \"" + e.name + "\"";
    auto own = [&](std::unique_ptr<Object> o) {
        Object* raw = o.get();
        owned_.push_back(std::move(o));
        return raw;
    };
    switch (e.kind) {
        case AssetKind::Bytes:
            if (bytes.shared.holder)
                out.main = own(std::make_unique<TextAsset>(
                    withoutExtension(fileName(e.name)), std::move(bytes.shared.holder), bytes.shared.bytes));
            else
                out.main =
                    own(std::make_unique<TextAsset>(withoutExtension(fileName(e.name)), std::move(raw)));
            break;
        case AssetKind::Texture: {
            int32_t mips = r.ReadInt32();
            uint32_t n = r.Read7BitEncodedInt();
            if (n > r.Remaining() / 29) throw EndOfStreamException();
            struct S {
                std::string name;
                float v[7];
            };
            std::vector<S> sprites(n);
            for (auto& s : sprites) {
                s.name = r.ReadString();
                for (float& f : s.v) f = r.ReadSingle();
            }
            auto png = r.ReadBytes(r.Read7BitEncodedInt());
            DecodedImage image;
            std::string error;
            if (!Texture2D::DecodeImage(png, image, error)) throw InvalidDataException(error);
            auto tex = std::make_unique<Texture2D>(withoutExtension(fileName(e.name)));
            tex->SetImage(std::move(image));
            tex->mipmapCount = std::max(1, mips);
            auto* t = static_cast<Texture2D*>(own(std::move(tex)));
            out.main = t;
            for (auto& s : sprites)
                out.subs.push_back(own(std::make_unique<Sprite>(
                    s.name, t, Rect{s.v[0], s.v[1], s.v[2], s.v[3]}, Vector2(s.v[4], s.v[5]), s.v[6])));
            break;
        }
        case AssetKind::Shader: {
            std::string shaderName = r.ReadString();
            uint32_t n = r.Read7BitEncodedInt();
            if (n > r.Remaining()) throw EndOfStreamException();
            std::vector<std::string> props;
            for (uint32_t i = 0; i < n; ++i) props.push_back(r.ReadString());
            out.main = own(std::make_unique<Shader>(shaderName, std::move(props)));
            break;
        }
        case AssetKind::ShaderVariants: {
            uint32_t n = r.Read7BitEncodedInt();
            if (n > r.Remaining() / 2) throw EndOfStreamException();
            std::vector<ShaderVariantCollection::ShaderVariant> variants(n);
            for (auto& v : variants) {
                v.shader = r.ReadString();
                uint32_t k = r.Read7BitEncodedInt();
                if (k > r.Remaining()) throw EndOfStreamException();
                for (uint32_t i = 0; i < k; ++i) v.keywords.push_back(r.ReadString());
            }
            out.main = own(std::make_unique<ShaderVariantCollection>(withoutExtension(fileName(e.name)),
                                                                     std::move(variants)));
            break;
        }
        case AssetKind::Material: {
            auto mat = std::make_unique<Material>(r.ReadString());
            mat->setName(withoutExtension(fileName(e.name)));
            uint32_t floats = r.Read7BitEncodedInt();
            for (uint32_t i = 0; i < floats; ++i) {
                std::string k = r.ReadString();
                mat->SetFloat(k, r.ReadSingle());
            }
            uint32_t textures = r.Read7BitEncodedInt();
            for (uint32_t i = 0; i < textures; ++i) {
                std::string k = r.ReadString();
                std::string ref = r.ReadString();
                auto* tex = dynamic_cast<Texture*>(resolveReference(ref));
                if (!tex) Debug::LogError(where + ": texture \"" + ref + "\" not found");
                mat->SetTexture(k, tex);
            }
            out.main = own(std::move(mat));
            break;
        }
        case AssetKind::Prefab: {
            AssetResolver resolve = [this](const std::string& n) { return resolveReference(n); };
            NodeReader nodes{r, resolve, where};
            GameObject* root = nodes.read(nullptr, nullptr, 0);
            templates_.emplace_back(root);
            out.main = root;
            break;
        }
        case AssetKind::Scene:
            throw InvalidDataException("a scene is not an asset; instantiate it into a scene");
    }
}

const AssetBundle::Loaded* AssetBundle::loadEntry(int index) {
    if (auto it = loaded_.find(index); it != loaded_.end()) return &it->second;
    if (std::find(loading_.begin(), loading_.end(), index) != loading_.end()) {
        Debug::LogError("AssetBundle '" + name() + "': \"" + entries_[static_cast<std::size_t>(index)].name +
                        "\" refers to itself");
        return nullptr;
    }
    loading_.push_back(index);
    Loaded out;
    try {
        const Entry& e = entries_[static_cast<std::size_t>(index)];
        decode(index, readEntry(e, e.kind == AssetKind::Bytes), out);
    } catch (const std::exception& e) {
        Debug::LogError(
            "AssetBundle '" + name() + "': cannot load \"" + entries_[static_cast<std::size_t>(index)].name +
            "\": " + (dynamic_cast<const EndOfStreamException*>(&e) ? "the data is truncated" : e.what()));
        out = {};
    }
    loading_.erase(std::find(loading_.begin(), loading_.end(), index));
    if (!out.main) return nullptr;
    return &(loaded_[index] = std::move(out));
}

Object* AssetBundle::LoadAsset(const std::string& name) {
    if (unloading_ || !alive()) {
        Debug::LogError("AssetBundle '" + this->name() + "' is unloaded; cannot load \"" + name + "\"");
        return nullptr;
    }
    int index = findEntry(name);
    if (index < 0 || streamedScenes_) return nullptr;
    const Loaded* l = loadEntry(index);
    return l ? l->main : nullptr;
}

std::vector<Object*> AssetBundle::LoadAssetWithSubAssets(const std::string& name) {
    std::vector<Object*> out;
    if (!LoadAsset(name)) return out;
    const Loaded& l = loaded_[findEntry(name)];
    out.push_back(l.main);
    for (Object* s : l.subs)
        if (!isNull(s)) out.push_back(s);
    return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(const std::string& name) {
    auto op = std::make_shared<AssetBundleRequest>();
    Ref<AssetBundle> self(this);
    MainThreadQueue::post([op, self, name] {
        if (AssetBundle* b = self.get()) {
            op->asset_ = Ref<Object>(b->LoadAsset(name));
            if (op->asset_) op->all_.push_back(op->asset_);
        }
        op->finish();
    });
    return op;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetWithSubAssetsAsync(const std::string& name) {
    auto op = std::make_shared<AssetBundleRequest>();
    Ref<AssetBundle> self(this);
    MainThreadQueue::post([op, self, name] {
        if (AssetBundle* b = self.get()) {
            for (Object* o : b->LoadAssetWithSubAssets(name)) op->all_.emplace_back(o);
            if (!op->all_.empty()) op->asset_ = op->all_.front();
        }
        op->finish();
    });
    return op;
}

bool AssetBundle::InstantiateScene(const std::string& scenePath, Scene* into) {
    int index = streamedScenes_ ? findEntry(scenePath) : -1;
    if (index < 0 || !into || unloading_) {
        Debug::LogError("AssetBundle '" + name() + "' holds no scene \"" + scenePath + "\"");
        return false;
    }
    const std::string where = "AssetBundle '" + name() + "', scene \"" + scenePath + "\"";
    try {
        auto bytes = readEntry(entries_[static_cast<std::size_t>(index)]);
        auto source = std::make_shared<MemoryStream>(std::move(bytes.own), false);
        BinaryReader r(*source);
        AssetResolver resolve = [this](const std::string& n) { return resolveReference(n); };
        NodeReader nodes{r, resolve, where};
        uint32_t roots = r.Read7BitEncodedInt();
        for (uint32_t i = 0; i < roots; ++i) nodes.read(nullptr, into, 0);
        return true;
    } catch (const std::exception& e) {
        Debug::LogError(where + ": " + e.what());
        return false;
    }
}

// --- unloading -------------------------------------------------------------------------------------

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (!alive()) return;
    for (auto& t : templates_)
        if (GameObject* go = t.get()) {
            if (unloadAllLoadedObjects) Object::DestroyImmediate(go, true);
        }
    if (unloadAllLoadedObjects) {
        for (auto& o : owned_) Object::DestroyImmediate(o.get(), true);
    } else {
        for (auto& o : owned_) keptAssets().push_back(std::move(o));
    }
    owned_.clear();
    templates_.clear();
    loaded_.clear();
    stream_.reset();
    markDead();
    auto& all = bundles();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->get() == this) {
            auto keep = std::move(*it);  // freed at the end of this scope
            all.erase(it);
            return;
        }
}

std::shared_ptr<AssetBundleUnloadOperation> AssetBundle::UnloadAsync(bool unloadAllLoadedObjects) {
    auto op = std::make_shared<AssetBundleUnloadOperation>();
    unloading_ = true;
    Ref<AssetBundle> self(this);
    MainThreadQueue::post([op, self, unloadAllLoadedObjects] {
        if (AssetBundle* b = self.get()) b->Unload(unloadAllLoadedObjects);
        op->finish();
    });
    return op;
}

void AssetBundle::resetAll() {
    for (auto& b : bundles()) {
        b->templates_.clear();
        b->markDead();
    }
    bundles().clear();
    keptAssets().clear();
}

std::shared_ptr<UnloadUnusedAssetsOperation> Resources::UnloadUnusedAssets() {
    auto op = std::make_shared<UnloadUnusedAssetsOperation>();
    MainThreadQueue::post([op] {
        auto kept = std::move(keptAssets());
        keptAssets().clear();
        for (auto& o : kept) Object::DestroyImmediate(o.get(), true);
        op->finish();
    });
    return op;
}

int64_t AssetBundle::runtimeMemorySize() const {
    int64_t size = tableSize_;
    for (const auto& o : owned_) size += engine::runtimeMemorySize(o.get());
    for (const auto& e : entries_) size += static_cast<int64_t>(e.name.size() + sizeof(Entry));
    return size;
}

int64_t runtimeMemorySize(const Object* obj) {
    if (isNull(obj)) return 0;
    if (auto* b = dynamic_cast<const AssetBundle*>(obj)) return b->runtimeMemorySize();
    if (auto* t = dynamic_cast<const Texture2D*>(obj))
        return static_cast<int64_t>(t->pixels().size() + sizeof(Texture2D));
    if (auto* a = dynamic_cast<const TextAsset*>(obj))
        return static_cast<int64_t>(a->bytes().size() + sizeof(TextAsset));
    return static_cast<int64_t>(sizeof(Object));
}

}  // namespace engine
