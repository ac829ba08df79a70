// @vitest-environment happy-dom
// The feedback form: blank text cannot be sent, the trimmed text goes out
// with the version, thanks close it, a failure keeps the text.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../../appearance/i18n";
import { cleanup, click, one, pressKey } from "../../widgets/testing/render";
import { desktopVersion } from "./appVersion";
import { FEEDBACK_LIMIT, FeedbackDialog } from "./FeedbackDialog";
import { buttonLabelled, mountWith, settle, texts, typeIntoArea } from "./testing";

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function mount() {
  const onClose = vi.fn();
  const { server } = mountWith(<FeedbackDialog onClose={onClose} />);
  return { server, onClose };
}

const area = () => one<HTMLTextAreaElement>(".feedback-textarea");

it.each([
  ["1.0.60", "?", "1.0.60 Desktop"],
  [null, "?", "? Desktop"],
  [null, "", " Desktop"],
])("the version %s reads as %s", (version, unknown, expected) => {
  expect(desktopVersion(version, unknown)).toBe(expected);
});

describe("FeedbackDialog", () => {
  it("cannot send blanks and takes at most 5,000 characters", () => {
    mount();
    expect(buttonLabelled("Send").disabled).toBe(true);
    typeIntoArea(area(), "   \n ");
    expect(buttonLabelled("Send").disabled).toBe(true);
    expect(area().maxLength).toBe(FEEDBACK_LIMIT);
  });

  it("sends the trimmed text, reads Sending... while busy, then thanks and closes", async () => {
    const { server, onClose } = mount();
    typeIntoArea(area(), "  More themes, please. ");
    click(buttonLabelled("Send"));
    expect(server.calls.map((call) => [call.method, call.params])).toEqual([
      ["submitFeedback", { content: "More themes, please.", app_version: " Desktop" }],
    ]);
    expect(buttonLabelled("Sending...").disabled).toBe(true);
    click(buttonLabelled("Cancel"));
    pressKey("Escape");
    expect(onClose).not.toHaveBeenCalled();

    server.calls[0].answer();
    await settle();
    expect(document.querySelector(".feedback-textarea")).toBeNull();
    expect(texts(".confirm-modal-message")).toEqual(["Thank you for your feedback!"]);
    click(buttonLabelled("OK"));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("keeps the dialog and the text after a failure, with a notice", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { server, onClose } = mount();
    typeIntoArea(area(), "Crashes on start");
    click(buttonLabelled("Send"));
    server.calls[0].refuse(new Error("offline"));
    await settle();
    expect(texts(".confirm-modal-message")).toEqual(["Couldn't send your feedback. Please try again."]);
    click(buttonLabelled("OK"));
    expect(onClose).not.toHaveBeenCalled();
    expect(area().value).toBe("Crashes on start");
    expect(buttonLabelled("Send").disabled).toBe(false);
  });
});
