// Builds the test pages once and serves them for every screen test file.
import type { TestProject } from "vitest/node";

import { serveDirectory } from "./harness/server";
import { buildScreensSite } from "./harness/site";

declare module "vitest" {
  export interface ProvidedContext {
    /** Where the built test pages are served. */
    screensUrl: string;
    /** The directory they were built into. */
    screensDir: string;
  }
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const dir = await buildScreensSite();
  const server = await serveDirectory(dir);
  project.provide("screensUrl", server.url);
  project.provide("screensDir", dir);
  return () => server.close();
}
