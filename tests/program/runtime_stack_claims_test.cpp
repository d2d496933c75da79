// The build step that holds every STACK_CHECK(N) against the compiler's stack usage
// figure of its function: run on a small source and its .su file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(__FILE__).parent_path() / "../../src/runtime/stack_claims.cmake";

class StackClaimsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("stack_claims_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "objects" / "viewer");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The source, and the .su lines for it ("line:column:name<TAB>bytes<TAB>kind").
  void Write(const std::string& source, const std::string& usage) {
    std::ofstream(dir_ / "screen.cpp") << source;
    std::ofstream su(dir_ / "objects" / "viewer" / "screen.cpp.su");
    for (size_t from = 0; from < usage.size();) {
      size_t end = usage.find('\n', from);
      if (end == std::string::npos) end = usage.size();
      su << (dir_ / "screen.cpp").string() << ":" << usage.substr(from, end - from) << "\n";
      from = end + 1;
    }
  }

  // Runs the check; returns its exit status and leaves its output, white space
  // collapsed, in output_.
  int Run() {
    const std::string command =
        "cmake -DOBJECT_DIR=" + (dir_ / "objects").string() + " -P " + kScript.string() + " 2>&1";
    output_.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[256];
    std::string raw;
    while (std::fgets(buffer, sizeof buffer, pipe)) raw += buffer;
    // CMake wraps its messages: one space for every run of white space.
    for (char c : raw) {
      bool space = c == ' ' || c == '\n' || c == '\t';
      if (!space)
        output_ += c;
      else if (!output_.empty() && output_.back() != ' ')
        output_ += ' ';
    }
    return ::pclose(pipe);
  }

  fs::path dir_;
  std::string output_;
};

const char* const kSource =
    "#include \"runtime/run_time.h\"\n"  // 1
    "void ClearScreen() {\n"             // 2
    "  STACK_CHECK(48);\n"               // 3
    "}\n"                                // 4
    "void Helper() { }\n"                // 5
    "void WriteLine() {\n"               // 6
    "  STACK_CHECK(0x40);\n"             // 7
    "}\n";                               // 8

TEST_F(StackClaimsTest, ClaimsThatCoverTheirFramesPass) {
  ASSERT_TRUE(fs::exists(kScript)) << kScript;
  // The helper without a check of its own is not judged by its neighbour's.
  Write(kSource,
        "2:6:void ClearScreen()\t48\tstatic\n"
        "5:6:void Helper()\t200\tstatic\n"
        "6:6:void WriteLine()\t64\tdynamic,bounded");
  EXPECT_EQ(Run(), 0) << output_;
  EXPECT_NE(output_.find("2 STACK_CHECK sizes cover their frames"), std::string::npos) << output_;
}

TEST_F(StackClaimsTest, AClaimBelowTheFrameFailsNamingWhereAndHowMuch) {
  Write(kSource,
        "2:6:void ClearScreen()\t52\tdynamic,bounded\n"
        "5:6:void Helper()\t4\tstatic\n"
        "6:6:void WriteLine()\t64\tstatic");
  EXPECT_NE(Run(), 0) << output_;
  EXPECT_NE(
      output_.find("screen.cpp:3: STACK_CHECK(48) in void ClearScreen() claims fewer bytes than "
                   "its frame of 52"),
      std::string::npos)
      << output_;
  EXPECT_NE(output_.find("write STACK_CHECK(52) or more"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("WriteLine"), std::string::npos) << output_;
}

TEST_F(StackClaimsTest, UnboundedFramesAndSizesThatAreNoNumberFail) {
  Write(
      "void A() {\n"
      "  STACK_CHECK(kFrame);\n"
      "}\n"
      "void B(int n) {\n"
      "  STACK_CHECK(64);\n"
      "}\n",
      "1:6:void A()\t8\tstatic\n"
      "4:6:void B(int)\t16\tdynamic");
  EXPECT_NE(Run(), 0) << output_;
  EXPECT_NE(output_.find("STACK_CHECK(kFrame)"), std::string::npos) << output_;
  EXPECT_NE(output_.find("unbounded"), std::string::npos) << output_;
}

}  // namespace
