import { watchViewportHeight } from "./appearance/viewport";
import { bootMainWindow } from "./app/boot";
import "./styles/index.css";

watchViewportHeight();

const root = document.getElementById("root");
if (root === null) throw new Error("the entry page has no #root element");
void bootMainWindow(root).catch((error: unknown) => {
  console.error("[Boot] the page could not start:", error);
});
