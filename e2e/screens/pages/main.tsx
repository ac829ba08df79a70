// Test-only page: mounts one screen at a time, chosen by ?screen=NAME, with
// the program's stylesheet, viewport token and translator (English). Never
// part of the program's build.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import "../../../web/styles/index.css";
import { initTranslator } from "../../../web/appearance/i18n";
import { watchViewportHeight } from "../../../web/appearance/viewport";
import { screenHooks } from "./screenHooks";
import { SCREENS } from "./screens";

watchViewportHeight();
screenHooks();
await initTranslator("en");

const name = new URLSearchParams(location.search).get("screen") ?? "";
const Screen = SCREENS[name];
const root = document.getElementById("root");
if (root === null) throw new Error("the test page has no #root element");
if (Screen === undefined) {
  root.textContent = `no screen named "${name}"; known: ${Object.keys(SCREENS).join(", ")}`;
} else {
  createRoot(root).render(
    <StrictMode>
      <Screen />
    </StrictMode>,
  );
}
document.documentElement.dataset.screenReady = name;
