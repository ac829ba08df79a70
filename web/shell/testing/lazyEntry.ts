// A page entry that loads the shell modules the way the program does: the
// bridge, events and windows at once, the lazily loaded modules on first
// use. The chunk test builds it to see which files the build makes.
import { isInsideShell } from "../core";
import { listen } from "../event";
import { getCurrentWindow } from "../window";

if (isInsideShell()) {
  void listen("ready", () => {});
  void getCurrentWindow().show();
  void import("../app").then((app) => app.getVersion());
  void import("../http").then((http) => http.fetch("https://example.test/"));
  void import("../drag").then((drag) => drag.startDrag({ item: ["/tmp/x"] }));
  void import("../opener").then((opener) => opener.openUrl("https://example.test/"));
  void import("../process").then((process) => process.relaunch());
  void import("../updater").then((updater) => updater.check());
  void import("../webviewWindow").then(({ WebviewWindow }) => WebviewWindow.getAll());
}
