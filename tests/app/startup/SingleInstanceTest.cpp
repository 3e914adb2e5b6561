// The single-instance guard: copies of the program are played by
// SingleInstance objects in one process, each in the same temporary runtime
// folder; a copy that died is played by a child process.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLockFile>
#include <QSignalSpy>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "TestFiles.h"
#include "app/startup/SingleInstance.h"

namespace single_instance_test {

namespace {

constexpr int kSignalWaitMilliseconds = 5000;

class SingleInstanceTest : public testing::Test {
protected:
    SingleInstanceTest() {
        static int argc = 1;
        static char name[] = "app_startup_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
        std::filesystem::create_directory(runtimeFolder());
        std::filesystem::create_directory(folder_ / "tmp");
        chmod(runtimeFolder().c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtimeFolder().c_str(), 1);
        setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
    }
    ~SingleInstanceTest() override {
        restore("XDG_RUNTIME_DIR", runtimeBefore_);
        restore("TMPDIR", temporaryBefore_);
    }

    std::filesystem::path runtimeFolder() const { return folder_ / "runtime"; }
    // Where the guard keeps its lock and its socket.
    std::filesystem::path lockFile() const { return runtimeFolder() / "Orvanta Verdocta Register.lock"; }
    std::filesystem::path socketFile() const { return runtimeFolder() / "Orvanta Verdocta Register"; }

private:
    static std::optional<std::string> variable(const char* name) {
        const char* value = getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    // Read before the folder is made, which TMPDIR must not yet point into.
    const std::optional<std::string> runtimeBefore_ = variable("XDG_RUNTIME_DIR");
    const std::optional<std::string> temporaryBefore_ = variable("TMPDIR");

protected:
    TemporaryFolder folder_;
};

TEST_F(SingleInstanceTest, LaterCopiesAreRefusedAndBringTheFirstToTheFront) {
    SingleInstance first;
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    ASSERT_TRUE(first.acquire());

    SingleInstance second;
    EXPECT_FALSE(second.acquire());
    ASSERT_TRUE(activations.wait(kSignalWaitMilliseconds));

    SingleInstance third;
    EXPECT_FALSE(third.acquire());
    ASSERT_TRUE(activations.wait(kSignalWaitMilliseconds));
    EXPECT_EQ(activations.count(), 2);
}

TEST_F(SingleInstanceTest, TheNextCopyRunsOnceTheFirstHasEnded) {
    auto first = std::make_unique<SingleInstance>();
    ASSERT_TRUE(first->acquire());
    first.reset();

    SingleInstance next;
    EXPECT_TRUE(next.acquire());
}

// A copy that crashed leaves its lock file and its socket behind; the next
// copy takes both over and is then found by the one after it.
TEST_F(SingleInstanceTest, TheLockAndSocketOfADeadCopyAreTakenOver) {
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(QString::fromStdString(lockFile().string()));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketFile().c_str(), sizeof address.sun_path - 1);
        const bool left = lock.tryLock(0) && fd >= 0 &&
                          bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
        _exit(left ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(lockFile()));
    ASSERT_TRUE(std::filesystem::is_socket(socketFile()));

    SingleInstance next;
    QSignalSpy activations(&next, &SingleInstance::activationRequested);
    ASSERT_TRUE(next.acquire());

    SingleInstance later;
    EXPECT_FALSE(later.acquire());
    EXPECT_TRUE(activations.wait(kSignalWaitMilliseconds));
}

// Where no lock file can be made at all, nothing shows that another copy
// runs: every copy starts rather than none. A regular file stands in for the
// folders, which keeps even root from making the lock.
TEST_F(SingleInstanceTest, CopiesStartWhereNoLockCanBeMade) {
    const std::filesystem::path notAFolder = folder_ / "not-a-folder";
    writeFile(notAFolder, "");
    setenv("XDG_RUNTIME_DIR", notAFolder.c_str(), 1);
    setenv("TMPDIR", notAFolder.c_str(), 1);

    SingleInstance first;
    EXPECT_TRUE(first.acquire());
    SingleInstance second;
    EXPECT_TRUE(second.acquire());
}

// A client that sends something else is not an activation request.
TEST_F(SingleInstanceTest, OtherRequestsAreIgnored) {
    SingleInstance first;
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    ASSERT_TRUE(first.acquire());

    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketFile().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(write(fd, "activity", 8), 8);
    close(fd);
    EXPECT_FALSE(activations.wait(500));

    SingleInstance second;
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(activations.wait(kSignalWaitMilliseconds));
    EXPECT_EQ(activations.count(), 1);
}

}  // namespace

}  // namespace single_instance_test
