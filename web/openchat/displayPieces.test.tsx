// @vitest-environment happy-dom
/** The avatar, tag and language badge every open-chat screen shows. */
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { AppContextProvider, createAppContext } from "../app";
import { initTranslator } from "../appearance/i18n";
import { StorageClient } from "../server/storage";
import { cleanup, click, one, render } from "../widgets/testing/render";
import { LanguageBadge } from "./LanguageBadge";
import { OpenChatAvatar, type OpenChatAvatarProps } from "./OpenChatAvatar";
import { OpenChatTag } from "./OpenChatTag";

const STORAGE = "https://storage.test";

let app: ReturnType<typeof createAppContext>;

beforeAll(async () => {
  await initTranslator("en");
  const storage = new StorageClient();
  storage.initialize(STORAGE);
  const services = { realtime: {}, storage } as unknown as Parameters<typeof createAppContext>[0];
  app = createAppContext(services, { user: null });
});
afterEach(() => {
  cleanup();
});

function avatar(props: OpenChatAvatarProps): HTMLElement {
  render(
    <AppContextProvider value={app}>
      <OpenChatAvatar {...props} />
    </AppContextProvider>,
  );
  return one(".oc-avatar");
}

describe("OpenChatAvatar", () => {
  it("shows the storage thumbnail at 120 px for a photo", () => {
    const box = avatar({ url: "open_chat/a.jpg", name: "Kim", size: 32 });
    const image = one<HTMLImageElement>("img", box);
    expect(image.getAttribute("src")).toBe(app.services.storage.getThumbnailUrl("open_chat/a.jpg", 120));
    expect(image.getAttribute("src")).toContain("w_120");
    expect(box.style.width).toBe("32px");
    expect(box.textContent).toBe("");
  });

  it.each([
    ["the trimmed name's first character upper-cased", "  kim", "K"],
    ["a whole emoji", "😀 fan", "😀"],
    ["a question mark for a blank name", "   ", "?"],
  ])("without a photo shows %s", (_name, name, initial) => {
    const box = avatar({ url: "", name });
    expect(box.textContent).toBe(initial);
    expect(box.style.fontSize).toBe("18px");
    expect(box.style.width).toBe("44px");
    expect(box.querySelector("img")).toBeNull();
  });

  it("is clickable only with a click action", () => {
    const onClick = vi.fn();
    const box = avatar({ name: "Kim", size: 50, onClick });
    expect(box.classList.contains("clickable")).toBe(true);
    expect(box.style.fontSize).toBe("21px");
    click(box);
    expect(onClick).toHaveBeenCalledOnce();
    cleanup();
    expect(avatar({ name: "Kim" }).classList.contains("clickable")).toBe(false);
  });
});

describe("OpenChatTag and LanguageBadge", () => {
  it("marks a filled tag", () => {
    render(<OpenChatTag text="Official" filled />);
    expect(one(".oc-tag.filled").textContent).toBe("Official");
    cleanup();
    render(<OpenChatTag text="Owner" />);
    expect(one(".oc-tag").classList.contains("filled")).toBe(false);
  });

  it("names the language natively with an accessible label, and nothing without a code", () => {
    render(<LanguageBadge code="ja" />);
    const badge = one(".oc-lang");
    expect(badge.textContent).toBe("日本語");
    expect(badge.getAttribute("aria-label")).toBe("Language: 日本語");
    cleanup();
    const { container } = render(<LanguageBadge code="" />);
    expect(container.innerHTML).toBe("");
  });
});
