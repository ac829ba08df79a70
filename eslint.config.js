import js from "@eslint/js";
import { defineConfig, globalIgnores } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// Screens live in one folder per area; an area reaches another only through
// that area's index.ts. The shared layers (server, shell, widgets,
// appearance) are open to all.
const AREAS = [
  "app",
  "signin",
  "conversation",
  "content",
  "navigation",
  "media",
  "calls",
  "openchat",
  "boards",
  "settings",
];

const areaBoundaries = AREAS.map((area) => ({
  files: [`web/${area}/**/*.{ts,tsx}`],
  rules: {
    "no-restricted-imports": [
      "error",
      {
        patterns: [
          {
            group: AREAS.filter((other) => other !== area).map((other) => `**/${other}/*`),
            message: "Another area is reached through its index.ts only.",
          },
        ],
      },
    ],
  },
}));

export default defineConfig([
  globalIgnores(["dist/", "build*/", "node_modules/", "test-results/", "**/fixtures/"]),
  js.configs.recommended,
  tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      parserOptions: {
        project: ["./tsconfig.json", "./tsconfig.node.json"],
        tsconfigRootDir: import.meta.dirname,
      },
    },
  },
  {
    files: ["**/*.js"],
    extends: [tseslint.configs.disableTypeChecked],
  },
  {
    // The bridge script the shell injects into its pages.
    files: ["shell/**/*.js"],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ["web/**/*.{ts,tsx}"],
    extends: [reactHooks.configs.flat.recommended],
    languageOptions: { globals: globals.browser },
  },
  ...areaBoundaries,
  {
    files: ["*.{js,ts}", "web/**/*.test.{ts,tsx}", "e2e/**", "standin/**", "scripts/**"],
    languageOptions: { globals: globals.node },
  },
]);
