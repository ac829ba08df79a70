// Hooks that give a test file one TestSession: started before its first
// test, a screenshot after each failed test, stopped after its last test.
import { afterAll, afterEach, beforeAll } from "vitest";

import { TestSession, type SessionOptions } from "./session.js";

export function useTestSession(options: SessionOptions = {}): () => TestSession {
  let session: TestSession | null = null;
  beforeAll(async () => {
    session = await TestSession.start(options);
  });
  afterEach(async (context) => {
    if (session && context.task.result?.state === "fail") await session.recordFailure(context.task.name);
  });
  afterAll(async () => {
    const current = session;
    session = null;
    if (current) await current.stop();
  });
  return () => {
    if (!session) throw new Error("the test session is not running (did beforeAll fail?)");
    return session;
  };
}
