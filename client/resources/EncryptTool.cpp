#include "client/resources/EncryptTool.h"

#include "engine/device/FileIO.h"

#include <fmt/format.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "client/core/app/PackageDef.h"
#include "client/core/helpers/FileUtils.h"
#include "client/core/helpers/Utility.h"
#include "client/resources/AesTool.h"
#include "client/resources/RecyclableMemoryStream.h"
#include "engine/core/Log.h"

namespace ROZazuvi {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPlainHead = EncryptTool::HEAD_SIZE - 1;

// Per-thread buffers, so deciphering on workers needs no lock and allocates nothing per call.
std::vector<uint8_t>& bodyBuffer() {
    thread_local std::vector<uint8_t> buffer(EncryptTool::BUFFER_SIZE);
    return buffer;
}
std::array<uint8_t, EncryptTool::HEAD_SIZE>& headBuffer() {
    thread_local std::array<uint8_t, EncryptTool::HEAD_SIZE> buffer{};
    return buffer;
}

// The body of every bundle goes through here, just read and still in the cache.
void maskWords(uint8_t* data, std::size_t n, uint8_t x) {
    const uint64_t wide = 0x0101010101010101ull * x;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, data + i, 8);
        w ^= wide;
        std::memcpy(data + i, &w, 8);
    }
    for (; i < n; ++i) data[i] ^= x;
}

#if defined(__x86_64__) && defined(__GNUC__)
// 128 bytes a step where the machine has 32-byte vectors.
__attribute__((target("avx2"))) void maskAvx2(uint8_t* data, std::size_t n, uint8_t x) {
    const __m256i wide = _mm256_set1_epi8(static_cast<char>(x));
    std::size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        auto* p = reinterpret_cast<__m256i*>(data + i);
        const __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(p + 1);
        const __m256i c = _mm256_loadu_si256(p + 2), d = _mm256_loadu_si256(p + 3);
        _mm256_storeu_si256(p, _mm256_xor_si256(a, wide));
        _mm256_storeu_si256(p + 1, _mm256_xor_si256(b, wide));
        _mm256_storeu_si256(p + 2, _mm256_xor_si256(c, wide));
        _mm256_storeu_si256(p + 3, _mm256_xor_si256(d, wide));
    }
    for (; i + 32 <= n; i += 32) {
        auto* p = reinterpret_cast<__m256i*>(data + i);
        _mm256_storeu_si256(p, _mm256_xor_si256(_mm256_loadu_si256(p), wide));
    }
    maskWords(data + i, n - i, x);
}
#endif

void mask(uint8_t* data, std::size_t n, uint8_t x) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return maskAvx2(data, n, x);
#endif
    maskWords(data, n, x);
}

std::string md5Hex(const std::string& text, std::size_t bytes, bool upper, const char* separator) {
    std::array<uint8_t, 16> digest{};
    Utility::CalcMD5(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                     digest);
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        if (i && separator) out += separator;
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 0xF];
    }
    return out;
}

}  // namespace

KeySettings::Key EncryptTool::K1() {
    return KeySettings::Require()->K1;
}
KeySettings::Key EncryptTool::K2() {
    return KeySettings::Require()->K2;
}
uint8_t EncryptTool::XOR() {
    return KeySettings::Require()->XOR;
}

void EncryptTool::DecryptFileByAES(const std::string& path, std::span<const uint8_t, 32> key,
                                   const std::function<void(std::span<const uint8_t>)>& sink) {
    const uint8_t x = XOR();
    auto& head = headBuffer();
    auto& body = bodyBuffer();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::ios_base::failure("Could not open " + path);
    const auto length = fs::file_size(path);
    if (length >= static_cast<std::uintmax_t>(HEAD_SIZE)) {
        in.read(reinterpret_cast<char*>(head.data()), HEAD_SIZE);
        if (in.gcount() != HEAD_SIZE) throw std::ios_base::failure("Could not read " + path);
        mask(head.data(), head.size(), x);
        auto plain = AesTool::Transform(false, head, key);
        if (plain.size() != kPlainHead)
            throw CryptographicException("The enciphered head of " + path +
                                         " does not decipher: a wrong key, or damaged bytes.");
        sink(plain);
    }
    for (;;) {
        in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size()));
        auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        mask(body.data(), got, x);
        sink(std::span<const uint8_t>(body.data(), got));
    }
    if (in.bad()) throw std::ios_base::failure("Could not read " + path);
}

void EncryptTool::DecryptIntoMemory(const std::string& path, std::span<const uint8_t, 32> key,
                                    RecyclableMemoryStream& ms) {
    const uint8_t x = XOR();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::ios_base::failure("Could not open " + path);
    const auto length = fs::file_size(path);
    if (length > static_cast<std::uintmax_t>(int64_t(1) << 40))
        throw std::ios_base::failure("Could not read " + path + ": too large");
    const bool headed = length >= static_cast<std::uintmax_t>(HEAD_SIZE);
    const auto expected = static_cast<std::size_t>(headed ? length - 1 : length);
    ms.SetLength(0);
    std::span<uint8_t> out = ms.SetLengthInOnePiece(static_cast<int64_t>(expected));
    std::size_t at = 0;
    if (headed) {
        auto& head = headBuffer();
        in.read(reinterpret_cast<char*>(head.data()), HEAD_SIZE);
        if (in.gcount() != HEAD_SIZE) throw std::ios_base::failure("Could not read " + path);
        mask(head.data(), head.size(), x);
        auto plain = AesTool::Transform(false, head, key);
        if (plain.size() != kPlainHead)
            throw CryptographicException("The enciphered head of " + path +
                                         " does not decipher: a wrong key, or damaged bytes.");
        std::memcpy(out.data(), plain.data(), kPlainHead);
        at = kPlainHead;
    }
    // Pieces small enough to be masked while the read left them in the cache.
    constexpr std::size_t kPiece = 256 << 10;
    while (at < expected) {
        const std::size_t n = std::min(kPiece, expected - at);
        in.read(reinterpret_cast<char*>(out.data() + at), static_cast<std::streamsize>(n));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        mask(out.data() + at, got, x);
        at += got;
    }
    ms.SetLength(static_cast<int64_t>(at));  // a file that shrank since it was measured
    // ... or grew: the rest as the piecewise path reads it.
    if (at == expected && !in.eof()) {
        auto& body = bodyBuffer();
        for (;;) {
            in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body.size()));
            const auto got = static_cast<std::size_t>(in.gcount());
            if (got == 0) break;
            mask(body.data(), got, x);
            ms.SetPosition(ms.Length());
            ms.Write(std::span<const uint8_t>(body.data(), got));
        }
    }
    if (in.bad()) throw std::ios_base::failure("Could not read " + path);
    ms.SetPosition(0);
}

std::iostream& EncryptTool::DecryptToStreamByAES(const std::string& path, std::span<const uint8_t, 32> key,
                                                 std::iostream& ms) {
    DecryptFileByAES(path, key, [&](std::span<const uint8_t> piece) {
        ms.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        if (!ms) throw std::ios_base::failure("Could not write the deciphered data of " + path);
    });
    ms.flush();
    ms.clear();
    ms.seekg(0);
    ms.seekp(0);
    return ms;
}

void EncryptTool::EncryptFileByAES(const std::string& path, std::span<const uint8_t, 32> key) {
    const uint8_t x = XOR();
    if (fs::file_size(path) == 0) {
        engine::Debug::LogWarning(fmt::format("file {} is empty, need check", path));
        return;
    }
    std::vector<uint8_t> data;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::ios_base::failure("Could not open " + path);
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::ios_base::failure("Could not read " + path);
    }
    std::vector<uint8_t> stored;
    if (data.size() >= static_cast<std::size_t>(HEAD_SIZE)) {
        stored = AesTool::Transform(true, std::span<const uint8_t>(data.data(), kPlainHead), key);
        stored.insert(stored.end(), data.begin() + kPlainHead, data.end());
    } else {
        stored = std::move(data);
    }
    mask(stored.data(), stored.size(), x);

    // Written beside the file and renamed over it, so a failure never leaves half a file.
    engine::writeFileAtomically(
        path, std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()));
}

std::string EncryptTool::GetMD5(const std::string& text) {
    return md5Hex(text, 16, true, "-");
}

std::string EncryptTool::EncryptLuaDir(const std::string& path, bool create) {
    std::string rest = FileUtils::TrimExtension(path);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto cut = rest.find_first_of("/\\", start);
        parts.push_back(rest.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    const bool hashing = !create && PackageDef::LuaEnc;
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        out += hashing ? md5Hex(parts[i], last ? 16 : 8, false, nullptr) : parts[i];
        if (last) {
            out += FileUtils::LuaCodeExt;
        } else {
            if (create) FileUtils::CreateFolder(out);
            out += "/";
        }
    }
    return out;
}

void EncryptTool::EncrytLuaFiles(const std::string& folder) {
    std::vector<std::string> files, folders;
    Utility::WalkDir(folder, files, folders);
    const auto key = K2();
    for (const auto& file : files) {
        if (!file.ends_with(FileUtils::LUAExt)) continue;
        // A linked script is enciphered as a copy that takes the link's place; the file it links
        // to, which may lie outside the folder, stays as it is.
        if (fs::is_symlink(file)) {
            const std::string copy = file + ".copy";
            try {
                fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
                fs::rename(copy, file);
            } catch (...) {
                std::error_code ec;
                fs::remove(copy, ec);
                throw;
            }
        }
        EncryptFileByAES(file, key);
        if (!FileUtils::MoveFile(file, EncryptLuaDir(file, true), true))
            throw std::runtime_error("Could not move the enciphered script " + file);
    }
}

}  // namespace ROZazuvi
