// fishpackage: builds a package update for the package server from the package's folders.
//
//   fishpackage --package NAME --version VER --new DIR --out ROOT
//               [--from VER --old DIR] [--platform NAME] [--key TEXT]
//
// Writes ROOT/<platform>/<package>/<version>/udt.lzp, the full archive of DIR; with --from and --old
// also the patch of the files that are new or changed since the old folder, and its entry in
// ROOT/<platform>/<package>/<from>/patches.json. With --key the archives are scrambled with that key.
// Prints one JSON line: the package list value of the full archive and the patch's chain entry:
//   {"package":"MainRes","version":"1.0.0.1","size":123,"crc":456,
//    "patch":{"name":"MainRes/1.0.0.0/p_1_0_0_1.lzp","size":78,"crc":910}}
// Exit codes: 0 done, 1 the update could not be built, 2 wrong usage.
#include <iostream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/packagetool/PackageBuilder.h"

namespace {

int usage(const std::string& problem) {
    std::cerr << "fishpackage: " << problem << "\n"
              << "usage: fishpackage --package NAME --version VER --new DIR --out ROOT"
                 " [--from VER --old DIR] [--platform NAME] [--key TEXT]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name.rfind("--", 0) != 0 || i + 1 >= argc) return usage("bad argument " + name);
        if (!args.emplace(name.substr(2), argv[++i]).second) return usage("repeated argument " + name);
    }
    for (const char* required : {"package", "version", "new", "out"})
        if (!args.count(required)) return usage(std::string("missing --") + required);
    if (args.count("from") != args.count("old")) return usage("--from and --old go together");
    for (auto& [name, value] : args)
        if (name != "package" && name != "version" && name != "new" && name != "out" && name != "from" &&
            name != "old" && name != "platform" && name != "key")
            return usage("unknown argument --" + name);

    fishpack::PackageUpdate update;
    update.package = args["package"];
    update.version = args["version"];
    update.newFolder = args["new"];
    if (args.count("platform")) update.platform = args["platform"];
    if (args.count("from")) {
        update.fromVersion = args["from"];
        update.oldFolder = args["old"];
    }
    if (args.count("key")) {
        if (args["key"].empty()) return usage("the key is empty");
        update.key.assign(args["key"].begin(), args["key"].end());
    }
    try {
        auto built = fishpack::buildPackageUpdate(update, args["out"]);
        nlohmann::json line = {{"package", update.package},
                               {"version", update.version},
                               {"size", built.full.size},
                               {"crc", built.full.crc}};
        if (built.patch)
            line["patch"] = {
                {"name", built.patchEntryName}, {"size", built.patch->size}, {"crc", built.patch->crc}};
        std::cout << line.dump() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "fishpackage: " << e.what() << "\n";
        return 1;
    }
}
