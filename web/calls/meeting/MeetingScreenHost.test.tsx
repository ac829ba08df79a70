// @vitest-environment happy-dom
// The root's meeting screen flag: the screen shows while it is set, and
// its own close clears it.
import { act } from "react";
import { afterEach, beforeAll, expect, it } from "vitest";

import { AppContextProvider, createAppContext } from "../../app";
import { initTranslator } from "../../appearance/i18n";
import { normalizeUser, type User } from "../../server/records";
import { fakeServices } from "../../widgets/testing/fakeServices";
import { cleanup, click, one, render } from "../../widgets/testing/render";
import { MeetingScreenHost } from "./MeetingScreenHost";

beforeAll(async () => {
  await initTranslator("en");
});

afterEach(cleanup);

it("mounts the screen while the flag is set and clears it when the screen closes", () => {
  const me = normalizeUser({ id: "me", nickname: "Mia" }) as User;
  const app = createAppContext(fakeServices(), { user: me });
  render(
    <AppContextProvider value={app}>
      <MeetingScreenHost app={app} user={me} />
    </AppContextProvider>,
  );
  expect(document.querySelector(".meeting-overlay")).toBeNull();
  act(() => app.stores.view.update({ meetingScreenOpen: true }));
  click(one('.meeting-control-button[aria-label="Leave"]'));
  expect(app.stores.view.get().meetingScreenOpen).toBe(false);
  expect(document.querySelector(".meeting-overlay")).toBeNull();
});
