import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { watchViewportHeight } from "./appearance/viewport";
import { shellInternals } from "./shell/internals";
import "./styles/index.css";
import "./main.css";

function Halvoren() {
  const [version, setVersion] = useState<string | null>(null);

  useEffect(() => {
    const bridge = shellInternals();
    if (bridge === undefined) return;
    let live = true;
    import("./shell/app")
      .then((app) => app.getVersion())
      .then(
        (answer) => {
          if (live && typeof answer === "string") setVersion(answer);
        },
        (error: unknown) => {
          console.error("[App] version:", error);
        },
      );
    return () => {
      live = false;
    };
  }, []);

  return (
    <main className="halvoren">
      <h1 className="halvoren-title">Halvoren</h1>
      {version !== null && <p className="halvoren-version">{version}</p>}
    </main>
  );
}

watchViewportHeight();

const root = document.getElementById("root");
if (root === null) throw new Error("the entry page has no #root element");
createRoot(root).render(
  <StrictMode>
    <Halvoren />
  </StrictMode>,
);
