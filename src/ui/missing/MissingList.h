#pragma once
// What the missing plug-ins view lists, free of widgets: each plug-in the projects need that no
// installed bundle matches, with how the projects name it and the projects that need it.
#include <string>
#include <vector>

#include "inventory/Model.h"
#include "state/ProjectUsage.h"

namespace sorvana::ui {

struct MissingProject {
    std::string name;  // the file's name without its extension
    std::string daw;
    std::string date;  // the day it was saved, in the current language; empty when unknown
    std::string path;
};

struct MissingRow {
    std::string name;
    std::string maker;                  // empty when no project says
    std::vector<PluginFormat> formats;  // every format the projects name it in, in the usual order
    // How the projects identify it, one text per identity: "VST3 5653544D…", "AU aufx Fsat Fabf".
    std::vector<std::string> identities;
    std::vector<MissingProject> projects;  // in path order
};

std::vector<MissingRow> missingRows(const ProjectUsage& usage);

// "Maker · VST3, AU"; the formats alone when no project names the maker.
std::string missingSubtitle(const MissingRow& row);

}  // namespace sorvana::ui
