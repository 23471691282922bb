#pragma once
// Who may include whom. The framework (namespace TovrinSDKSlim) must serve another game unchanged, so no framework
// file includes a file of the game (namespace QB::Game) or of the program (src/app); a sample game (samples/<name>/)
// includes only the platform, the framework and its own folder. A file belongs to the side of its main class: the
// class named like the file, else the first namespace that defines something.
#include <filesystem>
#include <string>
#include <vector>

namespace boundary {

enum class eSide { Platform, Framework, Game, Program, Sample, Unknown };

const char* SideName(eSide i_Side);

struct SourceFile {
  std::string path;  // relative to the tree's root, "src/core/singleton.h"
  eSide side = eSide::Unknown;
  std::string sample;  // the sample's folder name, for eSide::Sample
  std::string mainNamespace;
};

// The namespace of the file's main class, "" when the file defines nothing in a namespace.
std::string MainNamespace(const std::string& i_Text, const std::string& i_Stem);

// Every .h and .cpp under root/src and root/samples, classified.
std::vector<SourceFile> ReadTree(const std::filesystem::path& i_Root);

// One line per broken rule or unclassified file, naming the file, the line and the include.
std::vector<std::string> Violations(const std::filesystem::path& i_Root);

}  // namespace boundary
