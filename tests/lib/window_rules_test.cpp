/*
 * Tests how handle_window_event answers close requests and how handle_run_event answers exit
 * requests. The close cases form a parameterised table: each builds a fake app holding one window
 * with the case's label, sets PET_ENABLED, sends a close request, then checks whether the close
 * was prevented and which backend calls were recorded. The known labels refuse the close and hide
 * the window, except an enabled pet, which is kept on screen; any other label closes normally with
 * no calls.
 */
#include "lib/window_rules.h"

#include <gtest/gtest.h>

#include "lib/fake_backend.h"
#include "pet/pet_state.h"

namespace veltrix {
namespace {

using shell::RunEvent;
using shell::WindowEvent;

struct CloseCase {
  std::string label;
  bool pet_enabled;
  bool prevented;
  std::vector<std::string> calls;
};

// Lets gtest print a failing case as its label and pet flag instead of raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << '"' << c.label << "\" enabled=" << c.pet_enabled; }

class CloseRequests : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseRequests, FollowTheTable) {
  const auto& c = GetParam();
  auto [app, backend] = testsupport::fake_app({c.label});
  // The pet flag is a global; it is set only around the handler call and put back to false before
  // the checks, so a failing expectation cannot leave it set.
  PET_ENABLED.exchange(c.pet_enabled);
  WindowEvent event;
  event.kind = WindowEvent::Kind::CloseRequested;
  handle_window_event(shell::Window(app, c.label), event);
  PET_ENABLED.exchange(false);
  EXPECT_EQ(event.close_prevented, c.prevented);
  EXPECT_EQ(backend->recorded(), c.calls);
}

// Labels such as "" or "veltrix " are not valid test names, so the cases are named by index.
INSTANTIATE_TEST_SUITE_P(
    Labels, CloseRequests,
    ::testing::Values(CloseCase{"pet", false, true, {"hide pet"}},
                      // Enabled: the close is refused and the pet ensured on screen, without focus.
                      CloseCase{"pet", true, true,
                                {"is_minimized pet", "set_always_on_top pet", "set_skip_taskbar pet",
                                 "outer_position pet", "outer_size pet", "available_monitors", "center pet",
                                 "show_without_activating pet", "native_handle pet"}},
                      CloseCase{"veltrix", false, true, {"hide veltrix"}},
                      CloseCase{"veltrix", true, true, {"hide veltrix"}},
                      CloseCase{"assistant-chat", false, true, {"hide assistant-chat"}},
                      // Labels match exactly and case-sensitively; others really close.
                      CloseCase{"Pet", false, false, {}}, CloseCase{"veltrix ", false, false, {}},
                      CloseCase{"probe", false, false, {}}, CloseCase{"", false, false, {}}),
    [](const ::testing::TestParamInfo<CloseCase>& info) {
      return "case" + std::to_string(info.index);
    });

TEST(CloseRequestsTest, AFailedHideIsDroppedAndTheCloseStillRefused) {
  auto [app, backend] = testsupport::fake_app({"veltrix"});
  backend->failures["hide veltrix"] = "window not found";
  WindowEvent event;
  // The event keeps its default kind; expecting the close prevented means the handler treats that
  // default as a close request.
  handle_window_event(shell::Window(app, "veltrix"), event);
  // The hide error is not reported anywhere, yet the close is still refused.
  EXPECT_TRUE(event.close_prevented);
}

TEST(CloseRequestsTest, OtherWindowEventsAreIgnored) {
  auto [app, backend] = testsupport::fake_app({"pet"});
  WindowEvent event;
  event.kind = WindowEvent::Kind::Destroyed;
  handle_window_event(shell::Window(app, "pet"), event);
  EXPECT_FALSE(event.close_prevented);
  EXPECT_TRUE(backend->recorded().empty());
}

TEST(RunEventsTest, OnlyAnExitRequestWithoutACodeIsRefused) {
  auto [app, backend] = testsupport::fake_app();
  // Only an exit request with no code is refused; an explicit code, even 0, passes through, as do
  // other run events.
  struct Case {
    RunEvent::Kind kind;
    std::optional<int> code;
    bool prevented;
  } cases[] = {
      {RunEvent::Kind::ExitRequested, std::nullopt, true},
      {RunEvent::Kind::ExitRequested, 0, false},
      {RunEvent::Kind::ExitRequested, 3, false},
      {RunEvent::Kind::Ready, std::nullopt, false},
      {RunEvent::Kind::Exit, 0, false},
  };
  for (const auto& c : cases) {
    RunEvent event;
    event.kind = c.kind;
    event.code = c.code;
    handle_run_event(app, event);
    EXPECT_EQ(event.exit_prevented, c.prevented) << static_cast<int>(c.kind) << " " << c.code.value_or(-1);
  }
  // handle_run_event never asks the backend to exit by itself.
  EXPECT_TRUE(backend->exits.empty());
}

}  // namespace
}  // namespace veltrix
