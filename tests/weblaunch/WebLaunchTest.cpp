// weblaunch and OpenWebAddress against a stub xdg-open placed first on PATH that records its
// arguments, whether a display was set and whether it inherited a stray descriptor.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"
#include "weblaunch/OpenWebAddress.h"
#include "zenolt_config.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;

class WebLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.path();
        record_ = dir_ / "record.txt";
        // A descriptor the opener must not see (the catalogue lock is such a one).
        stray_fd_ = open((dir_ / "stray").c_str(), O_CREAT | O_RDWR, 0600);
        ASSERT_GE(stray_fd_, 3);
        const fs::path stub = dir_ / "xdg-open";
        std::ofstream(stub) << "#!/bin/sh\n"
                            << "{ printf 'args=%s|' \"$#\"; printf '%s|' \"$@\";"
                            << " printf 'display=%s|' \"${DISPLAY-unset}\";"
                            << " if [ -e /proc/$$/fd/" << stray_fd_ << " ]; then echo fd=open;"
                            << " else echo fd=closed; fi; } > '" << record_.string() << ".part'\n"
                            << "mv '" << record_.string() << ".part' '" << record_.string()
                            << "'\n";
        fs::permissions(stub, fs::perms::owner_all);
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        if (const char* display = std::getenv("DISPLAY")) {
            old_display_ = display;
        }
        setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }

    void TearDown() override {
        setenv("PATH", old_path_.c_str(), 1);
        if (!old_display_.empty()) {
            setenv("DISPLAY", old_display_.c_str(), 1);
        }
        close(stray_fd_);
    }

    // The stub's record, waiting up to 10 s for the opener to run.
    std::string WaitForRecord() {
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(record_);
            if (in) {
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "(opener never ran)";
    }

    static std::string Expected(const std::string& address) {
        return "args=1|" + address + "|display=unset|fd=closed\n";
    }

    int RunWeblaunch(const std::string& arguments) {
        const std::string command = std::string("'") + WEBLAUNCH_PROGRAM + "' " + arguments;
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    test_support::TempDir temp_;
    fs::path dir_;
    fs::path record_;
    int stray_fd_ = -1;
    std::string old_path_;
    std::string old_display_;
};

TEST_F(WebLaunchTest, ProgramIgnoresArgumentsAndOpensTheProductPage) {
    const char* argument_sets[] = {"", "--help", "https://other.example/ 'two words' -x"};
    for (const char* arguments : argument_sets) {
        SCOPED_TRACE(arguments);
        fs::remove(record_);
        EXPECT_EQ(RunWeblaunch(arguments), 0);
        EXPECT_EQ(WaitForRecord(), Expected(ZENOLT_WEB_ADDRESS));
    }
}

TEST_F(WebLaunchTest, OpenWebAddressOpensTheSameAddressAsTheProgram) {
    EXPECT_EQ(RunWeblaunch("ignored"), 0);
    const std::string from_program = WaitForRecord();
    fs::remove(record_);

    EXPECT_TRUE(OpenWebAddress(ZENOLT_WEB_ADDRESS, "", kWebDirectory, kShowCommandShow));
    EXPECT_EQ(WaitForRecord(), from_program);
    EXPECT_EQ(from_program, Expected(ZENOLT_WEB_ADDRESS));

    fs::remove(record_);
    EXPECT_TRUE(OpenProductWebPage());
    EXPECT_EQ(WaitForRecord(), from_program);
}

TEST_F(WebLaunchTest, ArgumentsAreCutAsAnEightyByteBufferCutsThem) {
    const std::string long_address = "https://brennick.example/" + std::string(100, 'a');
    struct Case {
        std::string address;
        std::string opened;
    } cases[] = {
        {long_address, long_address.substr(0, 79)},
        {std::string("https://a.example/x\0y", 21), "https://a.example/x"},
        // Characters a shell would act on reach the opener as they are.
        {"https://a.example/?q=$(id)&x='1' ;", "https://a.example/?q=$(id)&x='1' ;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        fs::remove(record_);
        EXPECT_TRUE(OpenWebAddress(c.address, "unused parameters", kWebDirectory, 1));
        EXPECT_EQ(WaitForRecord(), Expected(c.opened));
    }
}

TEST_F(WebLaunchTest, MissingOpenerIsNotReportedByTheProgram) {
    setenv("PATH", (dir_ / "nowhere").c_str(), 1);
    EXPECT_EQ(RunWeblaunch("x"), 0);
    EXPECT_FALSE(OpenWebAddress(ZENOLT_WEB_ADDRESS, "", kWebDirectory, kShowCommandShow));
    EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
}  // namespace zenolt
