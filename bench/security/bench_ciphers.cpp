// 64 MiB through AES-256-CBC by the encrypting cipher stream and by the file function, and through
// DES-CBC by the DES file function (which reads 100-byte pieces), each next to a bare
// EVP_EncryptUpdate loop of the same cipher and key writing the same kind of file. Real files in the
// temporary folder; prints raw / ours time ratios at the end (1.0: as fast as raw EVP). The file
// functions flush to disk before they replace the file; the durable raw loop does the same.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "utility/security/Encrypt.h"
#include "utility/security/OpenSsl.h"
#include "utility/security/SecuritySettings.h"

namespace {

using namespace RAZoro::Orbit::Tools::Security;
namespace fs = std::filesystem;

constexpr std::size_t kSize = 64u << 20;
constexpr std::size_t kPiece = 64u << 10;

const std::string& data() {
    static const std::string bytes = [] {
        std::string v(kSize, '\0');
        uint32_t x = 0x12345678;
        for (auto& b : v) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<char>(x >> 24);
        }
        return v;
    }();
    return bytes;
}

fs::path folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("fish-cipher-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::ofstream(d / "input.bin", std::ios::binary) << data();
        SecuritySettings s;
        s.AesIV = std::vector<uint8_t>(16, 'i');
        s.DesFileIV = std::vector<uint8_t>(8, 'd');
        SecuritySettings::Install(s);
        return d;
    }();
    return dir;
}

const std::string kAesKey(32, 'k');
const std::vector<uint8_t> kAesKeyBytes(kAesKey.begin(), kAesKey.end());

// The peer: a bare update loop over the buffer into an output file; `durable` flushes the file to
// disk at the end, as the file functions' one-step replacement does.
void rawEvp(const EVP_CIPHER* cipher, const uint8_t* key, const uint8_t* iv, const fs::path& out,
            bool durable = false) {
    OpenSsl::CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    EVP_EncryptInit_ex2(ctx.get(), cipher, key, iv, nullptr);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    std::vector<unsigned char> buffer(kPiece + 16);
    const auto* in = reinterpret_cast<const unsigned char*>(data().data());
    int n = 0;
    for (std::size_t at = 0; at < kSize; at += kPiece) {
        EVP_EncryptUpdate(ctx.get(), buffer.data(), &n, in + at, static_cast<int>(kPiece));
        file.write(reinterpret_cast<const char*>(buffer.data()), n);
    }
    EVP_EncryptFinal_ex(ctx.get(), buffer.data(), &n);
    file.write(reinterpret_cast<const char*>(buffer.data()), n);
    file.close();
    if (durable) {
        const int fd = ::open(out.c_str(), O_WRONLY);
        ::fsync(fd);
        ::close(fd);
    }
}

void BM_RawEvpAes(benchmark::State& state) {
    const auto out = folder() / "raw-aes.bin";
    const OpenSsl::CipherPtr cipher = OpenSsl::FetchCipher("AES-256-CBC", false);
    const std::vector<uint8_t> iv(16, 'i');
    for (auto _ : state) rawEvp(cipher.get(), kAesKeyBytes.data(), iv.data(), out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_RawEvpAesDurable(benchmark::State& state) {
    const auto out = folder() / "raw-aes-durable.bin";
    const OpenSsl::CipherPtr cipher = OpenSsl::FetchCipher("AES-256-CBC", false);
    const std::vector<uint8_t> iv(16, 'i');
    for (auto _ : state) rawEvp(cipher.get(), kAesKeyBytes.data(), iv.data(), out, true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_AesCipherStream(benchmark::State& state) {
    const auto out = folder() / "stream-aes.bin";
    for (auto _ : state) {
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        auto stream = Encrypt::AESEncryptStrream(file, kAesKeyBytes);
        for (std::size_t at = 0; at < kSize; at += kPiece) stream->write(data().data() + at, kPiece);
        stream->Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_AesEncryptFile(benchmark::State& state) {
    const auto in = folder() / "input.bin";
    const auto out = folder() / "file-aes.bin";
    for (auto _ : state) {
        std::ifstream input(in, std::ios::binary);
        Encrypt::AESEncryptFile(input, out.string(), kAesKey);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_RawEvpDes(benchmark::State& state) {
    const auto out = folder() / "raw-des.bin";
    const OpenSsl::CipherPtr cipher = OpenSsl::FetchCipher("DES-CBC", true);
    const std::vector<uint8_t> key(8, 'k'), iv(8, 'd');
    for (auto _ : state) rawEvp(cipher.get(), key.data(), iv.data(), out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_DesEncryptFile(benchmark::State& state) {
    const auto in = folder() / "input.bin";
    const auto out = folder() / "file-des.bin";
    for (auto _ : state) {
        std::ifstream input(in, std::ios::binary);
        Encrypt::DesEncrypt(input, out.string(), "kkkkkkkk");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_RawEvpAes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEvpAesDurable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AesCipherStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AesEncryptFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEvpDes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesEncryptFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fishbench::RatioReporter reporter({{"BM_RawEvpAes", "BM_AesCipherStream"},
                                       {"BM_RawEvpAes", "BM_AesEncryptFile"},
                                       {"BM_RawEvpAesDurable", "BM_AesEncryptFile"},
                                       {"BM_RawEvpDes", "BM_DesEncryptFile"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove_all(folder());
    return 0;
}
