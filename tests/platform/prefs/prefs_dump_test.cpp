// `crowdsumo prefs dump`: every row prints as valid JSON that gives back the exact stored bytes, and the dump
// leaves the folder exactly as it found it.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/prefs_tool.h"
#include "prefs_test_support.h"

namespace engine::prefs {
namespace {

namespace fs = std::filesystem;
using testing_support::GameRows;
using testing_support::ReadBytes;
using testing_support::Sql;
using testing_support::TempDirTest;
using testing_support::WriteRows;

// The exact bytes a line stands for: the _hex field when there is one, else the text.
std::string BytesOf(const nlohmann::json& line, const std::string& field) {
  // The hex field wins when present. Each pair of digits gives one byte, so "ff41" becomes 0xFF
  // and 'A'. A field missing in both forms throws, which fails the test.
  if (!line.contains(field + "_hex")) return line.at(field).get<std::string>();
  const std::string hex = line.at(field + "_hex").get<std::string>();
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST(PrefsDumpLine, AnyBytesGiveValidJsonAndTheExactBytes) {
  struct Case {
    std::string text;
    bool valid;
  };
  // `valid` says whether the text is well-formed UTF-8, which decides between the plain field and
  // the _hex one. The nul case needs an explicit length of 10, as a plain literal would end at the
  // nul.
  const Case k_Cases[] = {
      {"plain", true},
      {"", true},
      {"Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x98\x83 \xF0\x9F\x8E\x89",
       true},
      {std::string("nul\0inside", 10), true},
      {"quote \" and \\ and \n", true},
      {"\xFF", false},
      {"lone continuation \x80 byte", false},
      {"cut short \xE2\x98", false},
      {"overlong \xC0\xAF", false},
      {"surrogate \xED\xA0\x80", false},
      {"past the last code point \xF4\x90\x80\x80", false},
      {std::string("\xC3", 1), false},
  };
  for (const Case& c : k_Cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    // Each text is tried once as a key and once as a string value; the Int type marks the key
    // round.
    for (const Entry& e : {Entry{c.text, ValueType::Int, 7, 0, {}}, Entry{"k", ValueType::String, 0, 0, c.text}}) {
      const std::string line = app::FormatPrefsLine(e);
      // The dump is read line by line, so a newline in the data has to be escaped.
      EXPECT_EQ(line.find('\n'), std::string::npos);
      // Strict parsing: a parser rejects invalid UTF-8 in JSON text.
      nlohmann::json j = nlohmann::json::parse(line);
      const bool isKey = e.type == ValueType::Int;
      const std::string field = isKey ? "key" : "value";
      EXPECT_EQ(BytesOf(j, field), c.text);
      // Hex must appear for malformed text and only then, so readable text stays readable.
      EXPECT_EQ(j.contains(field + "_hex"), !c.valid);
      EXPECT_EQ(j.at("type"), isKey ? "int" : "string");
      if (isKey) {
        EXPECT_EQ(j.at("value"), 7);
      }
    }
  }
}

TEST(PrefsDumpLine, FloatsJsonCannotHoldAreNamed) {
  // JSON has no NaN or infinities, so these come out as strings. 0.25 is exact in binary and
  // therefore equal as float and as double; 0.1f would not equal 0.1.
  const std::pair<float, nlohmann::json> k_Cases[] = {
      {0.25f, 0.25},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const auto& [value, shown] : k_Cases) {
    nlohmann::json j = nlohmann::json::parse(app::FormatPrefsLine({"f", ValueType::Float, 0, value, {}}));
    EXPECT_EQ(j.at("value"), shown) << value;
    EXPECT_EQ(j.at("type"), "float");
  }
}

class PrefsDumpTest : public TempDirTest {
 protected:
  // What DumpPrefs printed on stdout and stderr, and its status.
  struct Output {
    int status;
    std::string out, err;
  };
  Output Dump() {
    // Flushed before the capture so that earlier buffered output stays out of it, and again after
    // the dump so that all of its output is in.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = app::DumpPrefs(m_Dir.string());
    std::fflush(stdout);
    Output o{status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return o;
  }
  // Maps each file name in the folder to its bytes. A -wal or -shm left behind by the dump would
  // show up as an extra name.
  std::map<std::string, std::string> Folder() {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(m_Dir))
      files[item.path().filename().string()] = ReadBytes(item.path());
    return files;
  }
};

TEST_F(PrefsDumpTest, InvalidUtf8RowsPrintAndTheFolderIsUntouched) {
  std::vector<Entry> rows = GameRows();
  // The byte 0xFF never occurs in UTF-8, and the 0xE9 in the next row starts a sequence that is
  // cut short, so one key and one value need the _hex form.
  rows.push_back({"bad\xFFkey", ValueType::Int, 5, 0, {}});
  rows.push_back({"name", ValueType::String, 0, 0, "caf\xE9"});
  WriteRows(m_File, rows);
  const auto before = Folder();

  Output o = Dump();

  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  std::map<std::string, nlohmann::json> lines;
  std::istringstream in(o.out);
  for (std::string line; std::getline(in, line);) {
    nlohmann::json j = nlohmann::json::parse(line);
    // Keyed by the decoded bytes, because the bad key is printed only as key_hex. The count below
    // then also fails if two rows collapse into one.
    lines[BytesOf(j, "key")] = j;
  }
  ASSERT_EQ(lines.size(), rows.size());
  EXPECT_EQ(lines["bad\xFFkey"].at("value"), 5);
  EXPECT_EQ(BytesOf(lines["name"], "value"), "caf\xE9");
  EXPECT_EQ(lines["CoinsAmount"].at("value"), 250);
  EXPECT_TRUE(Folder() == before) << "the dump created or changed a file";
}

// A game running on the folder keeps its latest commits in the -wal; the dump must see them, and the game goes on
// saving after it.
TEST_F(PrefsDumpTest, ReadsBesideARunningGame) {
  // Stays open during the dump, so two connections share the folder.
  auto game = PrefsStore::Open(m_File);
  game->SetInt("CoinsAmount", 10);
  Output o = Dump();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\"CoinsAmount\""), std::string::npos) << o.out;
  // A save that fails because of the dump would show up here as a line on stderr.
  testing::internal::CaptureStderr();
  game->SetInt("CoinsAmount", 11);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Closed before the reopen, so the last value has to come from the disk.
  game.reset();
  EXPECT_EQ(OpenQuietly(m_File)->GetInt("CoinsAmount"), 11);
}

// A damaged file is only reported: moving it aside is the game's business.
TEST_F(PrefsDumpTest, DamageIsReportedNotRepaired) {
  WriteRows(m_File, GameRows());
  // Spoils one row. The dump must print the others, name the bad one on stderr and return 1.
  Sql(m_File, "UPDATE prefs SET value = 'x' WHERE key = 'CoinsAmount'");
  const auto before = Folder();
  Output o = Dump();
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("CoinsAmount"), std::string::npos) << o.err;
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), long(GameRows().size() - 1));
  EXPECT_TRUE(Folder() == before);

  // Longer than SQLite's 100-byte header, so it is the content that gives it away and not the
  // size.
  testing_support::WriteBytes(m_File,
                              "not a database at all, and long enough to have a header of sorts......"
                              "................................................................");
  const auto garbage = Folder();
  o = Dump();
  EXPECT_EQ(o.status, 1);
  // Nothing may be printed on stdout when no row can be read; the single line goes to stderr.
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_TRUE(Folder() == garbage);
}

}  // namespace
}  // namespace engine::prefs
