#pragma once
// The loaders under test read only files, so each input is written to one file in a folder of this process, on
// tmpfs where there is one: rewriting a file in memory costs far less than a run of the loader.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fuzz {

// With CROWDSUMO_FUZZ_VERBOSE set (the replay main sets it), an input the loader turned down says why: a seed that is
// meant to load and does not then shows in the test's output.
inline void Rejected(const char* why) {
  static const bool s_Verbose = std::getenv("CROWDSUMO_FUZZ_VERBOSE") != nullptr;
  if (s_Verbose) std::fprintf(stderr, "  rejected: %s\n", why);
}

class InputFolder {
 public:
  InputFolder() {
    namespace fs = std::filesystem;
    // scripts/fuzz points this at a folder it removes afterwards; a crashed process cannot clean up after itself.
    fs::path base;
    std::error_code ec;
    if (const char* env = std::getenv("CROWDSUMO_FUZZ_TMP"); env && *env)
      base = env;
    else if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0)
      base = "/dev/shm";
    else
      base = fs::temp_directory_path();
    std::string pattern = (base / "crowdsumo-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror(("fuzz: cannot make a folder in " + base.string()).c_str());
      std::abort();
    }
    m_Dir = pattern;
  }
  ~InputFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_Dir, ec);
  }
  InputFolder(const InputFolder&) = delete;
  InputFolder& operator=(const InputFolder&) = delete;

  const std::filesystem::path& Dir() const { return m_Dir; }

  // Empties the folder (what the last input left there, e.g. files a loader moved aside) and writes name.
  std::filesystem::path Write(const std::string& name, const uint8_t* data, size_t size) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_Dir, ec))
      std::filesystem::remove_all(entry.path(), ec);
    std::filesystem::path file = m_Dir / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (!out) {
      std::fprintf(stderr, "fuzz: cannot write %s\n", file.c_str());
      std::abort();
    }
    return file;
  }

 private:
  std::filesystem::path m_Dir;
};

}  // namespace fuzz
