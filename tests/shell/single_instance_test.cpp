#include "shell/single_instance.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <fstream>

#include "lib/fake_backend.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

TEST(LaunchMessageTest, RoundTripsAnyBytesAndRejectsWhatIsNotOne) {
  const Launch launch{{"/usr/bin/prog", "--show-pet", "", "veltrix-desktop://auth/callback#a=1&b", "\xFF\x01 x"},
                      "/home/u/dir with space"};
  auto back = decode_launch(encode_launch(launch));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->args, launch.args);
  EXPECT_EQ(back->cwd, launch.cwd);

  const std::string good = encode_launch({{"prog"}, "/"});
  const std::string cases[] = {
      "",
      std::string("launch-v1\0/\0", 12),                  // no program path
      std::string("launch-v2\0/\0prog\0", 17),            // another marker
      good.substr(0, good.size() - 1),                    // the last piece not ended
      std::string(MAX_LAUNCH_MESSAGE, 'x') + good,        // too long
  };
  for (const auto& message : cases) EXPECT_FALSE(decode_launch(message)) << message.size();
}

class SingleInstanceTest : public ::testing::Test {
 public:
  std::string folder;
  std::vector<Launch> received;
  std::pair<AppHandle, std::shared_ptr<testsupport::FakeBackend>> fake = testsupport::fake_app();

  void SetUp() override {
    char pattern[] = "/tmp/single-instance.XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    folder = pattern;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    fake.second->context_value.identity.identifier = "org.example.test";
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    unsetenv("XDG_RUNTIME_DIR");
  }

  std::string socket_path() const { return folder + "/org.example.test.sock"; }
  std::string lock_path() const { return folder + "/org.example.test.lock"; }

  Service first() {
    return single_instance_service({{"first"}, "/"}, [this](const AppHandle&, const auto& args, const auto& cwd) {
      received.push_back({args, cwd});
    });
  }

  // Runs the main context until the child ends; its exit code.
  int run_until_exit(pid_t child) {
    auto until = std::chrono::steady_clock::now() + 15s;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
      }
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(5ms);
    }
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A child that sends raw bytes framed as a launch (by the given length,
  // else their own) and confirms an acknowledgement; exits 1 when it got one.
  pid_t send_raw(const std::string& bytes, std::optional<uid_t> as_user = std::nullopt,
                 std::optional<std::uint32_t> length = std::nullopt) {
    pid_t child = fork();
    if (child != 0) return child;
    if (as_user && setuid(*as_user) != 0) _exit(2);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path().c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
    const std::uint32_t size = length.value_or(static_cast<std::uint32_t>(bytes.size()));
    std::string framed{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                       static_cast<char>(size)};
    framed += bytes;
    (void)!send(fd, framed.data(), framed.size(), MSG_NOSIGNAL);
    char ack = 0;
    if (read(fd, &ack, 1) != 1) _exit(0);
    (void)!send(fd, "g", 1, MSG_NOSIGNAL);
    _exit(1);
  }
};

TEST_F(SingleInstanceTest, ALaterCopyHandsOverAndEndsWithZeroDespiteAStaleSocket) {
  // Left by a copy that crashed: the lock file and a socket nobody listens on.
  std::ofstream(lock_path()) << "";
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path().c_str());
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(stale);

  Service service = first();
  auto started = service.start(fake.first);
  ASSERT_TRUE(started) << started.error();
  EXPECT_TRUE(service.before_display);

  pid_t child = fork();
  if (child == 0) {
    Service later = single_instance_service({{"/usr/bin/prog", "veltrix-desktop://auth/refresh"}, "/work dir"},
                                            [](const AppHandle&, const auto&, const auto&) {});
    (void)later.start(fake.first);
    _exit(3);  // start only returns when the hand-over failed
  }
  EXPECT_EQ(run_until_exit(child), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].args, (std::vector<std::string>{"/usr/bin/prog", "veltrix-desktop://auth/refresh"}));
  EXPECT_EQ(received[0].cwd, "/work dir");

  struct stat st {};
  ASSERT_EQ(stat(socket_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // At exit the socket goes and the lock is free again.
  service.stop();
  EXPECT_FALSE(std::filesystem::exists(socket_path()));
  int fd = open(lock_path().c_str(), O_RDWR);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

TEST_F(SingleInstanceTest, DropsMalformedAndOversizedMessagesAndOtherUsers) {
  Service service = first();
  ASSERT_TRUE(service.start(fake.first));
  EXPECT_EQ(run_until_exit(send_raw("garbage")), 0);
  EXPECT_EQ(run_until_exit(send_raw(std::string(MAX_LAUNCH_MESSAGE + 10, 'x'))), 0);
  // A length over the limit is refused before the rest arrives; a launch
  // followed by anything but the confirmation is dropped.
  EXPECT_EQ(run_until_exit(send_raw("", std::nullopt, MAX_LAUNCH_MESSAGE + 1)), 0);
  const std::string one = encode_launch({{"prog", "x"}, "/"});
  (void)run_until_exit(send_raw(one + "x", std::nullopt, static_cast<std::uint32_t>(one.size())));
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(run_until_exit(send_raw(encode_launch({{"prog", "x"}, "/"}))), 1);
  EXPECT_EQ(received.size(), 1u);

  if (geteuid() == 0) {
    // Opened up so that another user reaches the socket at all: the peer check refuses it.
    chmod(folder.c_str(), 0711);
    chmod(socket_path().c_str(), 0666);
    EXPECT_EQ(run_until_exit(send_raw(encode_launch({{"prog", "y"}, "/"}), 65534)), 0);
    EXPECT_EQ(received.size(), 1u);
  }
  service.stop();
}

// A later copy in a child process: its exit code and, when the hand-over
// failed, the error text the copy would end with.
std::pair<int, std::string> later_copy(SingleInstanceTest& test, const Launch& launch) {
  int out[2];
  if (pipe(out) != 0) return {-1, "no pipe"};
  pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    Service later = single_instance_service(launch, [](const AppHandle&, const auto&, const auto&) {});
    auto started = later.start(test.fake.first);
    std::string text = started ? "start returned" : started.error();
    (void)!write(out[1], text.data(), text.size());
    _exit(4);  // start returns only when the hand-over failed
  }
  close(out[1]);
  int code = test.run_until_exit(child);
  std::string text;
  char chunk[512];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  close(out[0]);
  return {code, text};
}

TEST_F(SingleInstanceTest, ALaunchTheFirstCopyDoesNotTakeFailsTheLaterCopy) {
  Service service = first();
  ASSERT_TRUE(service.start(fake.first));
  const Launch refused[] = {
      {{}, "/"},                                                  // no program path: malformed
      {{"/usr/bin/prog", std::string(MAX_LAUNCH_MESSAGE, 'a')}, "/"},  // over the limit
  };
  for (const auto& launch : refused) {
    auto [code, text] = later_copy(*this, launch);
    EXPECT_EQ(code, 4) << text;
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.find("aaaa"), std::string::npos);  // the arguments stay out of the text
  }
  EXPECT_TRUE(received.empty());
  // Just at the limit it still goes through.
  Launch largest{{"/usr/bin/prog", ""}, "/"};
  largest.args[1].assign(MAX_LAUNCH_MESSAGE - encode_launch(largest).size(), 'b');
  ASSERT_EQ(encode_launch(largest).size(), MAX_LAUNCH_MESSAGE);
  EXPECT_EQ(later_copy(*this, largest).first, 0);
  EXPECT_EQ(received.size(), 1u);
  service.stop();
}

TEST_F(SingleInstanceTest, AFirstCopyGoneMidWayFailsTheLaterCopy) {
  // The lock is held and the socket listens, but whoever holds them closes
  // each connection without an answer.
  int lock = open(lock_path().c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path().c_str());
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 4), 0);
  std::thread gone([listening] {
    int conn = accept(listening, nullptr, nullptr);
    char chunk[64];
    (void)!read(conn, chunk, sizeof chunk);
    close(conn);
  });
  auto [code, text] = later_copy(*this, {{"/usr/bin/prog", "--show-pet"}, "/"});
  gone.join();
  EXPECT_EQ(code, 4) << text;
  EXPECT_FALSE(text.empty());
  close(listening);
  close(lock);
}

TEST_F(SingleInstanceTest, ALaunchAnsweredTooLateFailsTheLaterCopyAndIsDropped) {
  Service service = first();
  ASSERT_TRUE(service.start(fake.first));
  // The first copy runs nothing, as when it is paused, until the later copy has given up.
  pid_t child = fork();
  if (child == 0) {
    Service later = single_instance_service({{"/usr/bin/prog", "--show-pet"}, "/"},
                                            [](const AppHandle&, const auto&, const auto&) {});
    (void)later.start(fake.first);
    _exit(4);  // start only returns when the hand-over failed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  // Resumed, the first copy reads the launch and drops it; the next one goes through.
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(later_copy(*this, {{"/usr/bin/prog", "x"}, "/"}).first, 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].args, (std::vector<std::string>{"/usr/bin/prog", "x"}));
  service.stop();
}

TEST(InstanceFolderTest, WithoutARuntimeFolderAPrivateOneOfThisUser) {
  unsetenv("XDG_RUNTIME_DIR");
  auto folder = instance_folder("org.example.folder-test");
  ASSERT_TRUE(folder) << folder.error();
  struct stat st {};
  ASSERT_EQ(lstat(folder->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  // One that others may enter is refused.
  chmod(folder->c_str(), 0755);
  EXPECT_FALSE(instance_folder("org.example.folder-test"));
  std::filesystem::remove_all(*folder);
}

}  // namespace
}  // namespace shell
