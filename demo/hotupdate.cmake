# The demo's resource packages as a fresh install carries them and as the development update
# server offers them:
# - content: the built-in version asset "vs" (Resources/vs.json), the file list "fls" and the
#   packages' files at version 1.0.0.0, "MainRes" with all that a first start needs (scripts, tables,
#   texts, the asset list, the dependency manifest, bundles and timelines), so that a start on an
#   empty data folder extracts them and runs the scripts;
# - data: the game data holds them already, with their record "version.json", as after an earlier
#   start;
# - packages: the server's tree, where "MainRes" (the script pack and the plain hotupdate.lua) goes
#   1.0.0.0 -> 1.0.0.1 -> 1.0.0.2 by a chain of two patches, and "Fish" (hotupdate/fish.txt) is
#   offered at 1.0.0.1 as a full archive only (scripts/demo.sh gives fishserve these versions).
set(demo_content ${CMAKE_BINARY_DIR}/demo/content)
set(demo_packages ${CMAKE_BINARY_DIR}/demo/packages)
set(demo_stage ${CMAKE_BINARY_DIR}/demo/package-stage)
set(demo_hotupdate_lua ${CMAKE_CURRENT_SOURCE_DIR}/lua/demo/hotupdate.lua)
set(demo_pack_name d9fcccaf1c92c2e4.qka)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${demo_hotupdate_lua})
file(READ ${demo_hotupdate_lua} demo_hotupdate_text)

# The script folders of the updated versions: the demo's scripts with hotupdate.lua naming them.
set(demo_pack_outputs)
foreach(v 1.0.0.1 1.0.0.2)
  string(REPLACE "local SCRIPTS = \"1.0.0.0\"" "local SCRIPTS = \"${v}\"" text "${demo_hotupdate_text}")
  file(WRITE ${demo_stage}/src/${v}/hotupdate.lua "${text}")
  add_custom_command(OUTPUT ${demo_stage}/MainRes/${v}/${demo_pack_name}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${demo_stage}/lua-${v} ${demo_stage}/MainRes/${v}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/lua ${demo_stage}/lua-${v}
    COMMAND ${CMAKE_COMMAND} -E copy ${demo_stage}/src/${v}/hotupdate.lua ${demo_stage}/lua-${v}/demo/hotupdate.lua
    # The rest of the package as it stands: a full archive holds it all, a patch only what changed.
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/lua ${demo_stage}/MainRes/${v}/lua
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/config ${demo_stage}/MainRes/${v}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${demo_game_data}/RsFls ${demo_stage}/MainRes/${v}/RsFls
    COMMAND ${CMAKE_COMMAND} -E copy ${demo_game_data}/RsVs ${demo_game_data}/RsDeps.bytes ${demo_stage}/MainRes/${v}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/timeline ${demo_stage}/MainRes/${v}/timeline
    COMMAND ${CMAKE_COMMAND} -E copy ${demo_stage}/src/${v}/hotupdate.lua ${demo_stage}/MainRes/${v}/lua/demo/hotupdate.lua
    COMMAND fishscriptpack --keys ${key_settings} --out ${demo_stage}/MainRes/${v}/${demo_pack_name} ${demo_stage}/lua-${v}
    DEPENDS ${demo_scripts} ${key_settings} fishscriptpack ${demo_stage}/src/${v}/hotupdate.lua
      ${demo_game_data}/RsDeps.bytes ${demo_config}
    COMMENT "Packing the demo scripts of MainRes ${v}")
  list(APPEND demo_pack_outputs ${demo_stage}/MainRes/${v}/${demo_pack_name})
endforeach()
file(WRITE ${demo_stage}/src/fish-1.0.0.0.txt "fish data 1.0.0.0\n")
file(WRITE ${demo_stage}/src/fish-1.0.0.1.txt "fish data 1.0.0.1\n")
file(WRITE ${demo_stage}/src/version.json
  "{\"MainRes\":{\"Name\":\"MainRes\",\"LocalVersion\":{\"Major\":1,\"Minor\":0,\"Build\":0,\"Res\":0},\"IsLocal\":true},"
  "\"Fish\":{\"Name\":\"Fish\",\"LocalVersion\":{\"Major\":1,\"Minor\":0,\"Build\":0,\"Res\":0},\"IsLocal\":true}}")
file(WRITE ${demo_stage}/src/vs.json
  "{\"appVersion\":\"1.2.27\",\"platform\":\"android\",\"resVersions\":{\"MainRes\":\"1.0.0.0\",\"Fish\":\"1.0.0.0\"}}\n")

add_custom_command(OUTPUT ${demo_packages}/.built
  # Version 1.0.0.0 of each package: what the build installs.
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${demo_stage}/MainRes/1.0.0.0 ${demo_stage}/Fish ${demo_packages}
  COMMAND ${CMAKE_COMMAND} -E copy ${demo_game_data}/${demo_pack_name} ${demo_stage}/MainRes/1.0.0.0/${demo_pack_name}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/lua ${demo_stage}/MainRes/1.0.0.0/lua
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/config ${demo_stage}/MainRes/1.0.0.0
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${demo_game_data}/RsFls ${demo_stage}/MainRes/1.0.0.0/RsFls
  COMMAND ${CMAKE_COMMAND} -E copy ${demo_game_data}/RsVs ${demo_game_data}/RsDeps.bytes ${demo_stage}/MainRes/1.0.0.0
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/timeline ${demo_stage}/MainRes/1.0.0.0/timeline
  COMMAND ${CMAKE_COMMAND} -E copy ${demo_stage}/src/fish-1.0.0.0.txt ${demo_stage}/Fish/1.0.0.0/hotupdate/fish.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${demo_stage}/src/fish-1.0.0.1.txt ${demo_stage}/Fish/1.0.0.1/hotupdate/fish.txt
  # The content folder of a fresh install.
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${demo_stage}/MainRes/1.0.0.0 ${demo_content}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${demo_stage}/Fish/1.0.0.0 ${demo_content}
  COMMAND ${CMAKE_COMMAND} -E copy ${demo_stage}/src/vs.json ${demo_content}/Resources/vs.json
  # The tables and texts built in too: a first start shows its texts before anything is extracted.
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_CURRENT_SOURCE_DIR}/config ${demo_content}/Resources
  COMMAND ${CMAKE_COMMAND} -DOUT=${demo_content}/fls
    "-DPACKAGES=MainRes=${demo_stage}/MainRes/1.0.0.0\;Fish=${demo_stage}/Fish/1.0.0.0"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/filelist.cmake
  # The game data of an earlier start.
  COMMAND ${CMAKE_COMMAND} -E copy ${demo_stage}/src/fish-1.0.0.0.txt ${demo_game_data}/hotupdate/fish.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${demo_stage}/src/version.json ${demo_game_data}/version.json
  # The server's tree.
  COMMAND fishpackage --package MainRes --version 1.0.0.1 --new ${demo_stage}/MainRes/1.0.0.1
    --from 1.0.0.0 --old ${demo_stage}/MainRes/1.0.0.0 --out ${demo_packages}
  COMMAND fishpackage --package MainRes --version 1.0.0.2 --new ${demo_stage}/MainRes/1.0.0.2
    --from 1.0.0.1 --old ${demo_stage}/MainRes/1.0.0.1 --out ${demo_packages}
  COMMAND fishpackage --package Fish --version 1.0.0.1 --new ${demo_stage}/Fish/1.0.0.1 --out ${demo_packages}
  COMMAND ${CMAKE_COMMAND} -E touch ${demo_packages}/.built
  DEPENDS ${demo_game_data}/${demo_pack_name} ${demo_hotupdate_lua} ${demo_pack_outputs} fishpackage
    ${demo_game_data}/RsDeps.bytes ${demo_game_data}/timeline/.installed ${demo_scripts} ${demo_config}
    ${CMAKE_CURRENT_SOURCE_DIR}/filelist.cmake
  COMMENT "Building the demo's packages and the update server's tree")
add_custom_target(fish_demo_packages ALL DEPENDS ${demo_packages}/.built)
