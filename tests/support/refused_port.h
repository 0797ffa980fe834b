#pragma once

namespace testsupport {

// A loopback port on which every connection is refused: it stays bound to a
// socket of this process that never listens, so nothing else can take it.
int refused_port();

}  // namespace testsupport
