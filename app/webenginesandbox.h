#pragma once

// The web engine's sandbox when the client runs as root. The engine's helper processes refuse
// to start their sandbox under root and end the whole client, demo servers and all, at the first
// web page (help, website cells, event details). As root, the pages open without the sandbox
// instead, and the log says so once.
namespace WebEngineSandbox {

// Before the first web page. True when it turned the sandbox off.
bool prepare();

} // namespace WebEngineSandbox
