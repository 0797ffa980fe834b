// veltrix-demo-service: the case-status service and the hosted backend for
// demos and tests, on two HTTPS origins of this machine's loopback.
//
//   veltrix-demo-service --data DIR [--service-port N] [--backend-port N]
//                        [--move-every SECS] [--token-lifetime SECS] [--exit-with-stdin]
//   veltrix-demo-service --data DIR --init      makes the data folder and exits
//   veltrix-demo-service --accounts             prints the demo accounts
//
// When both origins listen it prints "service ORIGIN", "backend ORIGIN",
// "key KEY", "ca FILE" and "ready", one a line. With --exit-with-stdin it
// ends when its input closes, and each line "move" on its input moves the
// moving case on at once (tests move it when they need to).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "cases.h"
#include "certificates.h"
#include "replies.h"
#include "routes.h"
#include "secrets.h"
#include "state.h"

namespace {

// settings is handed to State, and the three flags choose between init-only, account listing and
// ending when stdin closes.
struct Options {
  demo::Settings settings;
  bool init_only = false;
  bool accounts = false;
  bool exit_with_stdin = false;
};

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "veltrix-demo-service: " << problem << "\n"
            << "usage: veltrix-demo-service --data DIR [--service-port N] [--backend-port N] [--move-every SECS]\n"
            << "                            [--token-lifetime SECS] [--exit-with-stdin] [--init] | --accounts\n";
  // Usage errors exit with status 2, while main returns 1 for runtime failures, so scripts can
  // tell the two apart.
  std::exit(2);
}

std::int64_t number(const std::string& option, const char* text, std::int64_t low, std::int64_t high) {
  std::int64_t value = 0;
  const std::string_view s(text);
  // The end check rejects trailing text, so "80x" fails while "80" passes. The range check then
  // rejects values such as 70000 for a port or 10 for --token-lifetime.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value < low || value > high) {
    usage(option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // value() advances i past the consumed argument, so the loop never treats it as a flag. A flag
    // that comes last in argv is a usage error.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--data") o.settings.data_dir = value();
    else if (arg == "--service-port") o.settings.service_port = static_cast<int>(number(arg, value(), 0, 65535));
    else if (arg == "--backend-port") o.settings.backend_port = static_cast<int>(number(arg, value(), 0, 65535));
    else if (arg == "--move-every") o.settings.move_every_secs = number(arg, value(), 1, 86400);
    else if (arg == "--token-lifetime") o.settings.access_token_secs = number(arg, value(), 30, 86400);
    else if (arg == "--init") o.init_only = true;
    else if (arg == "--accounts") o.accounts = true;
    else if (arg == "--exit-with-stdin") o.exit_with_stdin = true;
    else usage("unknown argument " + arg);
  }
  // --accounts only prints the built-in accounts, so it is the one mode that runs without --data.
  if (!o.accounts && o.settings.data_dir.empty()) usage("--data is required");
  return o;
}

std::string make_signing_key() { return demo::random_token(); }
// The key is a fixed prefix followed by 31 random alphanumeric characters.
std::string make_publishable_key() { return "vd_publishable_" + demo::random_alphanumeric(31); }

void configure(httplib::Server& server) {
  server.set_payload_max_length(demo::MAX_BODY_BYTES);
  server.set_keep_alive_timeout(2);
  server.set_read_timeout(10);
  // Any exception that escapes a route handler becomes a JSON 500 instead of an empty reply.
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    demo::json_reply(res, 500, {{"error", "internal"}, {"message", "演示服务内部错误。"}});
  });
  server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    // A body the route already wrote is kept. Only empty 404 and 413 replies get a JSON body, and
    // other statuses stay empty.
    if (!res.body.empty()) return;
    if (res.status == 404) {
      demo::json_reply(res, 404, {{"error", "not_found"}, {"message", "没有这个地址：" + req.path}});
    } else if (res.status == 413) {
      demo::json_reply(res, 413, {{"error", "too_large"}, {"message", "请求体太大。"}});
    }
  });
}

int bind(httplib::Server& server, int port) {
  // Port 0 lets the system pick a free port, and the chosen port is returned. A failure gives a
  // negative value either way. Both servers listen on loopback only.
  if (port == 0) return server.bind_to_any_port("127.0.0.1");
  return server.bind_to_port("127.0.0.1", port) ? port : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  if (options.accounts) {
    for (const auto& a : demo::demo_accounts()) std::cout << a.email << " " << a.password << "\n";
    return 0;
  }
  try {
    const std::string& dir = options.settings.data_dir;
    std::filesystem::create_directories(dir);
    // The folder holds the signing key and the TLS files, so only its owner may read, write or
    // enter it.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    const demo::CertificateFiles tls = demo::ensure_certificates(dir);
    // The generator functions are passed rather than their results, so a new key is made only when
    // read_or_create_secret_file calls for one.
    std::string signing = demo::read_or_create_secret_file(dir + "/signing-key", make_signing_key);
    std::string key = demo::read_or_create_secret_file(dir + "/publishable-key", make_publishable_key);
    demo::State state(options.settings, std::move(signing), key, dir + "/state.sqlite");
    // The schema is prepared before the --init exit, so an init-only run still leaves a usable
    // database.
    demo::prepare_database(state.db);
    if (options.init_only) {
      std::cout << "key " << key << "\nca " << tls.ca_file << "\n";
      return 0;
    }

    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // The signals are blocked before any thread starts, so every thread inherits the mask. Only
    // sigwait in the signals thread receives SIGINT and SIGTERM.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // With SIGPIPE ignored, writing to a closed client socket returns an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    httplib::SSLServer service(tls.cert_file.c_str(), tls.key_file.c_str());
    httplib::SSLServer backend(tls.cert_file.c_str(), tls.key_file.c_str());
    if (!service.is_valid() || !backend.is_valid()) throw std::runtime_error("cannot set up TLS");
    configure(service);
    configure(backend);
    demo::add_case_routes(service, state);
    demo::add_chat_routes(service, state);
    demo::add_page_routes(service, state);
    demo::add_auth_routes(backend, state);
    demo::add_rest_routes(backend, state);

    const int service_port = bind(service, options.settings.service_port);
    const int backend_port = bind(backend, options.settings.backend_port);
    // Only the first port that failed is reported. When that port was 0, the message shows 0.
    if (service_port <= 0 || backend_port <= 0) {
      std::cerr << "veltrix-demo-service: cannot listen on 127.0.0.1 port "
                << (service_port <= 0 ? options.settings.service_port : options.settings.backend_port)
                << " (in use?)\n";
      return 1;
    }
    // The service uses the localhost host name, while other_origin is the same port under
    // 127.0.0.1. That makes it a different origin, which the workspace's help link relies on.
    state.service_origin = "https://localhost:" + std::to_string(service_port);
    state.backend_origin = "https://127.0.0.1:" + std::to_string(backend_port);
    state.other_origin = "https://127.0.0.1:" + std::to_string(service_port);

    std::mutex mutex;
    std::condition_variable changed;
    // stopping is guarded by mutex and shared by stop() and the mover thread.
    bool stopping = false;
    auto stop = [&] {
      {
        std::lock_guard lock(mutex);
        // stop() can be reached from the signals thread, the stdin thread and main. The flag turns
        // every call after the first into a no-op.
        if (stopping) return;
        stopping = true;
      }
      changed.notify_all();
      service.stop();
      backend.stop();
    };

    std::thread service_thread([&] { service.listen_after_bind(); });
    std::thread backend_thread([&] { backend.listen_after_bind(); });
    std::thread mover([&] {
      std::unique_lock lock(mutex);
      // wait_for returns true once stopping is set, which ends the loop. On timeout it returns
      // false, so the case moves every move_every_secs seconds. The lock is dropped around the
      // move so stop() never waits on database work.
      while (!changed.wait_for(lock, std::chrono::seconds(options.settings.move_every_secs), [&] { return stopping; })) {
        lock.unlock();
        demo::advance_moving_case(state);
        lock.lock();
      }
    });
    std::thread signals([&] {
      int signal_number = 0;
      sigwait(&stop_signals, &signal_number);
      stop();
    });
    std::optional<std::thread> stdin_watch;
    if (options.exit_with_stdin) {
      stdin_watch.emplace([&] {
        std::string line;
        while (std::getline(std::cin, line)) {
          // A "move" line moves the case at once, on top of the mover's timer.
          if (line == "move") demo::advance_moving_case(state);
        }
        stop();
      });
    }
    while (!service.is_running() || !backend.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // std::endl flushes, so a parent reading through a pipe sees "ready" without delay.
    std::cout << "service " << state.service_origin << "\nbackend " << state.backend_origin << "\nkey " << key
              << "\nca " << tls.ca_file << "\nready" << std::endl;

    // The listen loops return only after stop() has called stop on both servers.
    service_thread.join();
    backend_thread.join();
    // Calling stop() again makes sure the mover sees stopping even if the servers ended some other
    // way. The guard makes the repeat harmless.
    stop();
    mover.join();
    // If the shutdown came through stdin, the signals thread is still in sigwait. SIGTERM is
    // blocked, so it stays pending until sigwait takes it.
    kill(getpid(), SIGTERM);  // ends the signal thread's wait
    signals.join();
    // The stdin thread may still be blocked in getline. Detaching it avoids waiting for input, and
    // returning from main ends it.
    if (stdin_watch) stdin_watch->detach();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "veltrix-demo-service: " << e.what() << "\n";
    return 1;
  }
}
