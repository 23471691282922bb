/*
 * Turns base64 text into bytes, and puts bytes on disk so that the final name appears only once
 * they are complete. The two static functions are independent: the decoder reports failure as an
 * empty optional, the writer as a non-empty text built from errno. Input is checked as it is
 * consumed, so the first bad character ends the decoding.
 */
#include "ads/ad_video.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace TovrinSDKSlim {

std::optional<std::string> AdVideo::DecodeBase64(std::string_view i_Text) {
  static const std::array<int8_t, 256> k_Values = [] {
    std::array<int8_t, 256> v;
    v.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(alphabet[i])] = int8_t(i);
    return v;
  }();
  std::string out;
  out.reserve(i_Text.size() / 4 * 3);
  uint32_t group = 0;
  int inGroup = 0, padding = 0;
  for (char c : i_Text) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
    if (c == '=') {
      // Padding may fill only the third and fourth places of a group: "TQ==" passes, "T===" does
      // not.
      if (inGroup < 2 || ++padding > 2) return std::nullopt;
      group <<= 6;
      if (++inGroup == 4) {
        // Padded places were shifted in as zeros, so bytes sit where they do in a full group:
        // "TQ==" holds 19 and 16, and its top byte is 77, 'M'. One '=' leaves two bytes, two leave
        // one.
        out.push_back(char(group >> 16));
        if (padding == 1) out.push_back(char(group >> 8 & 0xff));
        inGroup = 0;
      }
      continue;
    }
    const int8_t v = k_Values[static_cast<unsigned char>(c)];
    if (v < 0 || padding) return std::nullopt;  // data after the padding is a cut or glued text
    group = group << 6 | uint32_t(v);
    if (++inGroup == 4) {
      out.push_back(char(group >> 16));
      out.push_back(char(group >> 8 & 0xff));
      out.push_back(char(group & 0xff));
      group = 0;
      inGroup = 0;
    }
  }
  // A group still open here means the text was cut or lacks its padding.
  if (inGroup != 0 || out.empty()) return std::nullopt;
  return out;
}

std::string AdVideo::WriteWhole(const std::filesystem::path& i_Dir, const std::string& i_Name,
                               std::string_view i_Bytes) {
  if (i_Dir.empty()) return "no data folder";
  static std::atomic<unsigned> s_Serial{0};
  const std::filesystem::path target = i_Dir / i_Name;
  const std::filesystem::path temporary =
      i_Dir / ("." + i_Name + "." + std::to_string(getpid()) + "." + std::to_string(s_Serial++) + ".part");
  // O_EXCL makes an existing file of this name an error instead of writing into it; process id and
  // serial keep concurrent writers apart.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return temporary.string() + ": " + std::strerror(errno);
  std::string problem;
  for (size_t done = 0; done < i_Bytes.size() && problem.empty();) {
    // A write may take fewer bytes than asked, so the loop goes on from what was accepted.
    const ssize_t n = ::write(fd, i_Bytes.data() + done, i_Bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      problem = temporary.string() + ": " + std::strerror(errno);
    else
      done += size_t(n);
  }
  // On disk before the rename, or a crash could leave the final name holding an empty file.
  if (problem.empty() && ::fsync(fd) != 0) problem = temporary.string() + ": " + std::strerror(errno);
  // Closed after a failure too, to release the descriptor; the first problem is the one reported.
  if (::close(fd) != 0 && problem.empty()) problem = temporary.string() + ": " + std::strerror(errno);
  if (problem.empty() && std::rename(temporary.c_str(), target.c_str()) != 0)
    problem = target.string() + ": " + std::strerror(errno);
  if (!problem.empty()) ::unlink(temporary.c_str());
  return problem;
}

}  // namespace TovrinSDKSlim
