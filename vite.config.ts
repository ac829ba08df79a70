import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { fontLicence } from "./vite.fontLicence.ts";

// The server profile is chosen when the program is configured (cmake
// -DHALVOREN_PROFILE=...) and reaches the page as a compile-time constant,
// so a build can only ever talk to the servers it was built for.
const PROFILES = ["local", "vpn", "dev", "production"] as const;

function buildProfile(value: string | undefined): (typeof PROFILES)[number] {
  const profile = value === undefined || value === "" ? "dev" : value;
  const known = PROFILES.find((name) => name === profile);
  if (known === undefined) {
    throw new Error(`HALVOREN_PROFILE must be one of ${PROFILES.join(", ")}; got "${profile}"`);
  }
  return known;
}

const NAMED_CHUNKS: ReadonlySet<string> = new Set(["app", "webviewWindow"]);

export default defineConfig({
  root: fileURLToPath(new URL("./web", import.meta.url)),
  base: "/",
  publicDir: fileURLToPath(new URL("./web/public", import.meta.url)),
  cacheDir: fileURLToPath(new URL("./node_modules/.vite", import.meta.url)),
  plugins: [react(), fontLicence()],
  define: {
    __HALVOREN_PROFILE__: JSON.stringify(buildProfile(process.env.HALVOREN_PROFILE)),
  },
  build: {
    outDir: fileURLToPath(new URL("./dist", import.meta.url)),
    emptyOutDir: true,
    rolldownOptions: {
      output: {
        // Lazily loaded modules are named like the main module ("index"),
        // except application information ("app") and web-view windows
        // ("webviewWindow"), which keep their own names.
        chunkFileNames: (chunk) => `assets/${NAMED_CHUNKS.has(chunk.name) ? "[name]" : "index"}-[hash].js`,
      },
    },
  },
  // Development builds of the shell load the page from here.
  server: { port: 1420, strictPort: true },
});
