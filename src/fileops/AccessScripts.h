#pragma once
// The administrator scripts that add and remove the authorise-once rule. They are plain text and
// built on every OS, so the Mac's forms are checked here too; SystemAccess runs the ones of its OS.
#include <string>
#include <vector>

#include "inventory/Model.h"

namespace sorvana::AccessScripts {

// "-name '*.vst3' -o -name '*.component' -o ...": one test per format, in PluginFormats order.
std::string bundleNameTest();

// Mac: a "mkdir -p" per disabled folder, then one find that gives `ace` (chmod +a text) to every
// folder of the roots' active and disabled folders, bundles included but never entered.
std::string macGrant(const std::vector<PluginRoot>& roots, const std::string& ace);

// Mac: removes from every folder below `folders` (bundle interiors included, as entries inherited
// by bundles installed later live there) the allow entries of `userName`, plain or inherited,
// highest index first. Deny entries and other users' entries stay. Any failed step fails the run.
std::string macRevoke(const std::vector<std::string>& folders, const std::string& userName);

// Linux: as macGrant, with the POSIX access entry u:USER:rwx and the same default entry that new
// items inherit.
std::string posixGrant(const std::vector<PluginRoot>& roots, const std::string& userName);

// Linux: removes the access and default u:USER entries from every folder below `folders`, bundle
// folders included but never entered. What setfacl made up when grant gave a folder its first
// extended entries (the mask, a default list copied from the mode) goes with them, so the folder
// is listed as before. Any failed step fails the run.
std::string posixRevoke(const std::vector<std::string>& folders, const std::string& userName);

}  // namespace sorvana::AccessScripts
