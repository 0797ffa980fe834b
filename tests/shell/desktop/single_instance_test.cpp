#include "shell/desktop/single_instance.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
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
#include <fstream>
#include <thread>

#include "lib/fake_backend.h"
#include "shell/desktop/launch_message.h"
#include "support/unix_connections.h"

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

  // Runs the main context until the child ends (or only waits, while this
  // first copy is paused); its exit code.
  int run_until_exit(pid_t child, bool first_runs = true, std::chrono::seconds limit = 15s) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
      }
      if (first_runs) g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(5ms);
    }
    for (int i = 0; first_runs && i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs the main context until `done` holds; false when `limit` passed first.
  template <typename Done>
  bool run_until(Done done, std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  // A client connected to the first copy's socket.
  int connect_client(int flags = 0) const {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path().c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // A client that has sent a whole launch ("/usr/bin/prog x"), not confirmed yet.
  int client_with_launch() const {
    int fd = connect_client();
    const std::string framed = launch_message::frame(encode_launch({{"/usr/bin/prog", "x"}, "/"}));
    if (fd >= 0 && send(fd, framed.data(), framed.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(framed.size())) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // Runs the main context until the client reads the acknowledgement.
  bool acknowledged(int client) {
    char byte = 0;
    return run_until([&] { return recv(client, &byte, 1, MSG_DONTWAIT) == 1; }, 10s) && byte == launch_message::ACK;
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

// A later copy in a child process, and the pipe it reports on: the error
// text its start failed with (it then exits 4), or "first copy" when it
// took the lock (it then waits to be killed).
struct Child {
  pid_t pid = -1;
  int out = -1;
};
Child later_copy_child(SingleInstanceTest& test, const Launch& launch) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    Service later = single_instance_service(launch, [](const AppHandle&, const auto&, const auto&) {});
    auto started = later.start(test.fake.first);
    std::string text = started ? "first copy" : started.error();
    (void)!write(out[1], text.data(), text.size());
    close(out[1]);
    if (!started) _exit(4);
    for (;;) pause();
  }
  close(out[1]);
  return {child, out[0]};
}

// What the child wrote, up to its closing the pipe.
std::string report(const Child& child) {
  std::string text;
  char chunk[512];
  for (ssize_t n; (n = read(child.out, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  close(child.out);
  return text;
}

// A later copy's exit code and, when the hand-over failed, the error text
// the copy would end with.
std::pair<int, std::string> later_copy(SingleInstanceTest& test, const Launch& launch, bool first_runs = true) {
  Child child = later_copy_child(test, launch);
  if (child.pid < 0) return {-1, "no child"};
  int code = test.run_until_exit(child.pid, first_runs, 30s);
  return {code, report(child)};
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

TEST_F(SingleInstanceTest, ALaunchDroppedUnansweredGoesAgainToTheCopyHoldingTheLock) {
  // The lock is held and the socket listens; whoever holds them closes the
  // first connection without an answer, then takes the launch.
  int lock = open(lock_path().c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path().c_str());
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 4), 0);
  std::optional<Launch> confirmed;
  std::thread holder([listening, &confirmed] {
    char chunk[4096];
    int dropped = accept(listening, nullptr, nullptr);
    (void)!read(dropped, chunk, sizeof chunk);
    close(dropped);
    int taken = accept(listening, nullptr, nullptr);
    std::string buffer;
    while (buffer.size() < launch_message::LENGTH_BYTES ||
           buffer.size() < launch_message::LENGTH_BYTES + launch_message::framed_length(buffer)) {
      ssize_t n = read(taken, chunk, sizeof chunk);
      if (n <= 0) break;
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    char confirm = 0;
    if (send(taken, &launch_message::ACK, 1, MSG_NOSIGNAL) == 1 && read(taken, &confirm, 1) == 1 &&
        confirm == launch_message::CONFIRM) {
      confirmed = decode_launch(std::string_view(buffer).substr(launch_message::LENGTH_BYTES));
    }
    close(taken);
  });
  auto [code, text] = later_copy(*this, {{"/usr/bin/prog", "--show-pet"}, "/"});
  holder.join();
  EXPECT_EQ(code, 0) << text;
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(confirmed->args, (std::vector<std::string>{"/usr/bin/prog", "--show-pet"}));
  close(listening);
  close(lock);
}

TEST_F(SingleInstanceTest, ACopyThatDoesNotStartAloneEndsWithZeroWhateverTakesItsLaunch) {
  auto quitting = [this] {
    pid_t child = fork();
    if (child == 0) {
      Service later = single_instance_service({{"/usr/bin/prog", "--quit"}, "/"}, nullptr, WithoutRunningCopy::exit);
      (void)later.start(fake.first);
      _exit(3);  // start only returns when the hand-over failed
    }
    return child;
  };
  // No copy runs: it ends at once, and leaves the lock free and no socket.
  EXPECT_EQ(run_until_exit(quitting(), false), 0);
  int fd = open(lock_path().c_str(), O_RDWR);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
  EXPECT_FALSE(std::filesystem::exists(socket_path()));
  // One runs: it takes the launch.
  Service service = first();
  ASSERT_TRUE(service.start(fake.first));
  EXPECT_EQ(run_until_exit(quitting()), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].args, (std::vector<std::string>{"/usr/bin/prog", "--quit"}));
  service.stop();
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

TEST_F(SingleInstanceTest, APausedFirstCopyEndsEachLaterCopyWithinTheDeadlineAndActsOnNone) {
  Service service = first();
  ASSERT_TRUE(service.start(fake.first));
  // Paused: this copy runs nothing while the later copies wait. A launch
  // larger than the socket's buffer, then a listen queue full of
  // connections whose copies gave up.
  const std::string big(120'000, 'x');
  std::vector<int> queued;
  for (bool fill_queue : {false, true}) {
    SCOPED_TRACE(fill_queue ? "a full listen queue" : "a launch larger than the socket's buffer");
    for (int fd; fill_queue && (fd = connect_client(SOCK_NONBLOCK)) >= 0;) queued.push_back(fd);
    const Launch launch = fill_queue ? Launch{{"/usr/bin/prog", "--show-pet"}, "/"} : Launch{{"/usr/bin/prog", big, big}, "/"};
    auto started = std::chrono::steady_clock::now();
    auto [code, text] = later_copy(*this, launch, false);
    EXPECT_EQ(code, 4) << text;
    EXPECT_NE(text.find("did not answer"), std::string::npos) << text;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);  // its 10 seconds, and no more
  }
  ASSERT_FALSE(queued.empty());
  // Resumed: the queue drains and the next launch goes through.
  for (int fd : queued) close(fd);
  EXPECT_EQ(later_copy(*this, {{"/usr/bin/prog", "next"}, "/"}).first, 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].args, (std::vector<std::string>{"/usr/bin/prog", "next"}));
  service.stop();
}

TEST_F(SingleInstanceTest, WhenTheFirstCopyEndsDuringTheExchangeTheLaterCopyStartsAsTheFirst) {
  for (const char* how : {"killed", "quits"}) {
    SCOPED_TRACE(how);
    // The first copy in a process of its own, paused: it never answers.
    int ready[2], quit[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(quit), 0);
    pid_t holder = fork();
    if (holder == 0) {
      Service service = first();
      if (!service.start(fake.first)) _exit(2);
      (void)!write(ready[1], "r", 1);
      char byte = 0;
      if (read(quit[0], &byte, 1) == 1) service.stop();  // the quit's release; the process lives on
      for (;;) pause();
    }
    close(ready[1]);
    close(quit[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);

    Child later = later_copy_child(*this, {{"/usr/bin/prog", "--show-pet"}, "/"});
    ASSERT_TRUE(run_until([&] { return testsupport::unix_connections_to(socket_path()) > 0; }, 10s));
    if (std::string_view(how) == "killed") {
      kill(holder, SIGKILL);
    } else {
      ASSERT_EQ(write(quit[1], "q", 1), 1);
    }
    EXPECT_EQ(report(later), "first copy");
    // It holds the lock and listens for the copies after it.
    int lock = open(lock_path().c_str(), O_RDWR);
    EXPECT_NE(flock(lock, LOCK_EX | LOCK_NB), 0);
    close(lock);
    int client = connect_client();
    EXPECT_GE(client, 0);
    if (client >= 0) close(client);
    for (pid_t pid : {later.pid, holder}) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(quit[1]);
  }
}

TEST_F(SingleInstanceTest, AnAcknowledgedLaunchNeverConfirmedIsDroppedWithItsConnection) {
  Service service = first();
  ASSERT_TRUE(service.start(fake.first));
  int client = client_with_launch();
  ASSERT_GE(client, 0);
  ASSERT_TRUE(acknowledged(client));
  // Neither a confirmation nor a hang-up: the first copy hangs up after its patience.
  char byte = 0;
  EXPECT_TRUE(run_until([&] { return recv(client, &byte, 1, MSG_DONTWAIT) == 0; }, 15s));
  (void)!send(client, "g", 1, MSG_NOSIGNAL);  // too late
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  close(client);
  EXPECT_TRUE(received.empty());
  service.stop();
}

TEST_F(SingleInstanceTest, WithoutADescriptorLeftTheFirstCopyWaitsInsteadOfSpinningAndAcceptsLater) {
  Service service = first();
  ASSERT_TRUE(service.start(fake.first));
  // A launch queued while accepting it fails for want of a descriptor.
  int client = client_with_launch();
  ASSERT_GE(client, 0);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit saved = limit;
  int highest = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  }
  limit.rlim_cur = static_cast<rlim_t>(highest + 1);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  std::vector<int> fillers;  // the gaps below the limit
  for (int fd; (fd = dup(client)) >= 0;) fillers.push_back(fd);

  // A second of the main loop, woken by a tick every 50 ms besides.
  guint tick = g_timeout_add(50, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
  int dispatched = 0;
  for (auto until = std::chrono::steady_clock::now() + 1s; std::chrono::steady_clock::now() < until;) {
    if (g_main_context_iteration(nullptr, TRUE)) ++dispatched;
  }
  g_source_remove(tick);
  for (int fd : fillers) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_LT(dispatched, 100);  // the ticks and a few tries; a busy loop makes thousands

  // With descriptors again, the queued launch is taken.
  ASSERT_TRUE(acknowledged(client));
  ASSERT_EQ(send(client, "g", 1, MSG_NOSIGNAL), 1);
  EXPECT_TRUE(run_until([&] { return received.size() == 1; }, 5s));
  close(client);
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
