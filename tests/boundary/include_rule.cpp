/*
 * Sorts the sources under a root into sides and reports the quoted includes that cross between
 * sides in a forbidden direction. ReadTree settles a side from the path where it can, else from
 * the namespace that MainNamespace finds in the file's text. Violations takes that list, resolves
 * the includes of each checked file to entries in it and compares the two sides. MainNamespace
 * works on blanked text and includesOf on raw text, so the two must not be swapped. File contents
 * are read afresh on each call.
 */
#include "include_rule.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace boundary {

namespace fs = std::filesystem;

namespace {

// The one place that names the two sides.
struct NamespaceSide {
  const char* prefix;
  eSide side;
};
constexpr NamespaceSide k_NamespaceSides[] = {
    {"TovrinSDKSlim", eSide::Framework},
    {"QB::Game", eSide::Game},
};

// A file that cannot be opened reads as empty text, which has no namespace and no includes.
std::string readText(const fs::path& i_Path) {
  std::ifstream in(i_Path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Comments and string literals blanked (newlines kept), so braces and names in them count for nothing. An #include
// keeps its quotes: includes are read from the raw text.
std::string codeOnly(const std::string& i_Text) {
  std::string out = i_Text;
  enum { Code, Line, Block, Str, Chr } state = Code;
  auto blank = [&](size_t i) {
    if (i < out.size() && out[i] != '\n') out[i] = ' ';
  };
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    const char next = i + 1 < out.size() ? out[i + 1] : '\0';
    if (state == Code) {
      if (c == '/' && next == '/') {
        state = Line;
      } else if (c == '/' && next == '*') {
        state = Block;
        // Consumes the star together with the slash, so that the same star cannot also be taken as
        // the first half of the closing mark when another slash follows it.
        blank(i++);
      } else if (c == '"') {
        state = Str;
        continue;
      } else if (c == '\'' && !(i > 0 && std::isalnum(static_cast<unsigned char>(out[i - 1])))) {  // not 1'000
        state = Chr;
        continue;
      } else {
        continue;
      }
      blank(i);
    } else if (state == Line) {
      if (c == '\n') state = Code;
      blank(i);
    } else if (state == Block) {
      if (c == '*' && next == '/') {
        blank(i++);
        state = Code;
      }
      blank(i);
    } else {
      if (c == '\\') {
        // Blanks the backslash and the character after it as a pair: an escaped quote does not end
        // the literal, and a doubled backslash does not escape the quote behind it.
        blank(i++);
        blank(i);
      } else if (c == (state == Str ? '"' : '\'')) {
        state = Code;
      } else {
        blank(i);
      }
    }
  }
  return out;
}

// Lets a file stem match a class name across naming styles: screen_welcome and Screen_Welcome both
// become screenwelcome.
std::string folded(std::string i_Name) {
  std::string out;
  for (char c : i_Name)
    if (c != '_') out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

eSide sideOfNamespace(const std::string& i_Namespace) {
  for (const NamespaceSide& s : k_NamespaceSides) {
    std::string prefix = s.prefix;
    // Asks for the whole name or the name followed by a scope mark, so QB::Game::UI belongs to
    // QB::Game while QB::GameTools would not.
    if (i_Namespace == prefix || i_Namespace.rfind(prefix + "::", 0) == 0) return s.side;
  }
  return eSide::Unknown;
}

struct Include {
  int line;
  std::string target;
};

std::vector<Include> includesOf(const std::string& i_Text) {
  // Angle-bracket includes do not match, and neither does a line with anything but white space
  // before the hash.
  static const std::regex k_Include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> out;
  std::istringstream in(i_Text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::smatch m;
    if (std::regex_search(line, m, k_Include)) out.push_back({n, m[1]});
  }
  return out;
}

// Gives forward slashes on every platform, which the prefix tests in ReadTree and the lookup keys
// in Violations rely on.
std::string relativePath(const fs::path& i_Path, const fs::path& i_Root) {
  return fs::relative(i_Path, i_Root).generic_string();
}

}  // namespace

const char* SideName(eSide i_Side) {
  switch (i_Side) {
    case eSide::Platform:
      return "platform";
    case eSide::Framework:
      return "framework";
    case eSide::Game:
      return "game";
    case eSide::Program:
      return "program";
    case eSide::Sample:
      return "sample";
    case eSide::Unknown:
      break;
  }
  return "unclassified";
}

std::string MainNamespace(const std::string& i_Text, const std::string& i_Stem) {
  const std::string code = codeOnly(i_Text);
  // Group 1 is a namespace name opened by its brace, group 2 a type name, group 3 the character
  // ending the type's head: a semicolon means a forward declaration, a colon or brace a
  // definition. Remaining braces match alone so that depth can be counted. An unnamed namespace
  // has no group 1 and is handled as a plain brace.
  static const std::regex k_Token(
      R"re(namespace\s+([A-Za-z_][\w:]*)\s*\{|\b(?:class|struct|enum\s+class|enum)\s+([A-Za-z_]\w*)\s*(?:final\s*)?([:{;])|[{};])re");
  struct Open {
    // The brace depth just inside the namespace. Types count at exactly this depth, so a class
    // nested in another class is passed over. A name such as A::B opened by one brace is one
    // entry.
    int depth;
    std::string name;
    bool definesSomething = false;
  };
  std::vector<Open> namespaces;
  int depth = 0;
  std::string firstDefining;
  const std::string stem = folded(i_Stem);
  auto current = [&] {
    std::string joined;
    for (const Open& o : namespaces) joined += (joined.empty() ? "" : "::") + o.name;
    return joined;
  };
  for (auto it = std::sregex_iterator(code.begin(), code.end(), k_Token); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const std::string token = m.str(0);
    if (m[1].matched) {
      ++depth;
      namespaces.push_back({depth, m[1]});
    } else if (m[2].matched) {
      const bool isDefinition = m.str(3) != ";";
      if (isDefinition && depth == (namespaces.empty() ? 0 : namespaces.back().depth)) {
        if (folded(m[2]) == stem) return current();
        if (firstDefining.empty() && !namespaces.empty()) firstDefining = current();
      }
      // A head that ends in a colon leaves its brace to a later match; raising the depth for it
      // here would count that brace twice.
      if (m.str(3) == "{") ++depth;
    } else if (token == "{") {
      // A function body or initialiser at namespace level defines something too.
      if (firstDefining.empty() && !namespaces.empty() && depth == namespaces.back().depth) firstDefining = current();
      ++depth;
    } else if (token == "}") {
      // Must compare before the decrement, because the stored depth is the one inside the
      // namespace.
      if (!namespaces.empty() && namespaces.back().depth == depth) namespaces.pop_back();
      --depth;
    }
  }
  return firstDefining;
}

std::vector<SourceFile> ReadTree(const fs::path& i_Root) {
  std::vector<SourceFile> files;
  for (const char* top : {"src", "samples"}) {
    const fs::path dir = i_Root / top;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const fs::path& p = entry.path();
      if (!entry.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp")) continue;
      SourceFile f;
      f.path = relativePath(p, i_Root);
      // The path decides first, so platform, program and sample files may use any namespace; only
      // the rest of src is judged by its text.
      if (f.path.rfind("src/platform/", 0) == 0) {
        f.side = eSide::Platform;
      } else if (f.path.rfind("src/app/", 0) == 0) {
        f.side = eSide::Program;
      } else if (f.path.rfind("samples/", 0) == 0) {
        f.side = eSide::Sample;
        f.sample = std::next(fs::path(f.path).begin())->string();  // samples/<name>/...
      } else {
        f.mainNamespace = MainNamespace(readText(p), p.stem().string());
        // A .cpp that only defines what its header declares takes the header's side.
        fs::path header = fs::path(p).replace_extension(".h");
        if (p.extension() == ".cpp" && fs::exists(header)) {
          std::string fromHeader = MainNamespace(readText(header), p.stem().string());
          // An empty result from the header keeps whatever the .cpp itself gave.
          if (!fromHeader.empty()) f.mainNamespace = fromHeader;
        }
        f.side = sideOfNamespace(f.mainNamespace);
      }
      files.push_back(f);
    }
  }
  // Directory iteration has no specified order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

std::vector<std::string> Violations(const fs::path& i_Root) {
  const std::vector<SourceFile> files = ReadTree(i_Root);
  // The map points into files, which therefore must not be resized while the map is in use.
  std::map<std::string, const SourceFile*> byPath;
  for (const SourceFile& f : files) byPath[f.path] = &f;

  // Quoted includes name a path below src/ or samples/, or beside the including file.
  auto resolve = [&](const SourceFile& i_From, const std::string& i_Target) -> const SourceFile* {
    // The first candidate found wins. Normalising turns src/core/../ui/a.h into src/ui/a.h, the
    // form the keys have.
    for (const std::string& candidate :
         {"src/" + i_Target, "samples/" + i_Target, (fs::path(i_From.path).parent_path() / i_Target).generic_string()})
      if (auto it = byPath.find(fs::path(candidate).lexically_normal().generic_string()); it != byPath.end())
        return it->second;
    return nullptr;
  };

  std::vector<std::string> out;
  for (const SourceFile& f : files) {
    if (f.side == eSide::Unknown) {
      out.push_back(f.path + ": neither framework nor game: its main class is in namespace \"" + f.mainNamespace +
                    "\"; name the file after a class in TovrinSDKSlim or QB::Game");
      // Without a side there is no rule to hold its includes against.
      continue;
    }
    // Game and program files may include anything in the tree.
    if (f.side != eSide::Framework && f.side != eSide::Sample && f.side != eSide::Platform) continue;
    for (const Include& inc : includesOf(readText(i_Root / f.path))) {
      const SourceFile* target = resolve(f, inc.target);
      if (!target) continue;  // not ours (a library's header)
      // Starts as refused, so a target on a side not listed for the including file, Unknown among
      // them, is reported.
      bool allowed = false;
      switch (f.side) {
        case eSide::Platform:
          allowed = target->side == eSide::Platform;
          break;
        case eSide::Framework:
          allowed = target->side == eSide::Platform || target->side == eSide::Framework;
          break;
        case eSide::Sample:
          allowed = target->side == eSide::Platform || target->side == eSide::Framework ||
                    (target->side == eSide::Sample && target->sample == f.sample);
          break;
        default:
          break;
      }
      // The tests compare this text in full, so its wording has to change in both places.
      if (!allowed)
        out.push_back(f.path + ":" + std::to_string(inc.line) + ": a " + SideName(f.side) + " file includes \"" +
                      inc.target + "\", a " + SideName(target->side) + " file (" + target->path + ")");
    }
  }
  return out;
}

}  // namespace boundary
