// fishcipher: enciphers and deciphers bundle and script files in the client's stored form.
//
//   fishcipher encrypt --keys FILE [--key asset|script] FILE...   encipher files in place
//   fishcipher decrypt --keys FILE [--key asset|script] IN OUT    decipher IN into OUT
//   fishcipher lua --keys FILE FOLDER                             encipher the ".lua" files below
//                                                                  FOLDER and move them to ".lcd"
// Exit codes: 0 done, 1 a file failed, 2 wrong usage or unreadable key settings.
#include <cstdio>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/app/KeySettings.h"
#include "client/resources/EncryptTool.h"
#include "engine/device/FileIO.h"
#include "utility/systems/AtomicFile.h"

namespace {

using ROZazuvi::EncryptTool;
using ROZazuvi::KeySettings;

int usage(const std::string& problem) {
    std::cerr << "fishcipher: " << problem << "\n"
              << "usage: fishcipher encrypt --keys FILE [--key asset|script] FILE...\n"
              << "       fishcipher decrypt --keys FILE [--key asset|script] IN OUT\n"
              << "       fishcipher lua --keys FILE FOLDER\n";
    return 2;
}

int decrypt(const std::string& in, const std::string& out, const KeySettings::Key& key) {
    try {
        // Piece by piece into the replacement file: memory stays at one piece whatever the size.
        RAZoro::Orbit::Tools::Systems::AtomicFileWriter file(out);
        EncryptTool::DecryptFileByAES(in, key, [&file](std::span<const uint8_t> piece) {
            file.Write(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
        });
        file.Commit();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "fishcipher: " << in << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage("no command");
    const std::string command = args[0];
    std::string keysFile, keyName = "asset";
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--keys" && i + 1 < args.size())
            keysFile = args[++i];
        else if (args[i] == "--key" && i + 1 < args.size())
            keyName = args[++i];
        else if (args[i].rfind("--", 0) == 0)
            return usage("unknown option " + args[i]);
        else
            operands.push_back(args[i]);
    }
    if (keysFile.empty()) return usage("--keys FILE is required");
    if (keyName != "asset" && keyName != "script") return usage("--key takes asset or script");
    if (!KeySettings::Load(keysFile)) return 2;
    const KeySettings::Key key = keyName == "asset" ? EncryptTool::K1() : EncryptTool::K2();

    if (command == "encrypt") {
        if (operands.empty()) return usage("encrypt needs at least one file");
        int rc = 0;
        for (const auto& file : operands) {
            try {
                EncryptTool::EncryptFileByAES(file, key);
            } catch (const std::exception& e) {
                std::cerr << "fishcipher: " << file << ": " << e.what() << "\n";
                rc = 1;
            }
        }
        return rc;
    }
    if (command == "decrypt") {
        if (operands.size() != 2) return usage("decrypt needs IN and OUT");
        return decrypt(operands[0], operands[1], key);
    }
    if (command == "lua") {
        if (operands.size() != 1) return usage("lua needs one FOLDER");
        try {
            EncryptTool::EncrytLuaFiles(operands[0]);
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "fishcipher: " << operands[0] << ": " << e.what() << "\n";
            return 1;
        }
    }
    return usage("unknown command " + command);
}
