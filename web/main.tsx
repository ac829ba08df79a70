import { watchViewportHeight } from "./appearance/viewport";
import { bootPage } from "./app/boot";
import "./styles/index.css";

const root = document.getElementById("root");
if (root === null) throw new Error("the entry page has no #root element");
void bootPage(root).catch((error: unknown) => {
  console.error("[Boot] the page could not start:", error);
});
// Once the boot's first requests to the shell are on their way: measuring
// lays the page out, and the root renders only after they answer.
watchViewportHeight();
