// @vitest-environment happy-dom
import { act, useEffect, useRef } from "react";
import { afterEach, describe, expect, it } from "vitest";

import { cleanup, render } from "../widgets/testing/render";
import { useGalleryZoom, type GalleryZoom } from "./useGalleryZoom";

interface Screen {
  zoom: GalleryZoom;
  containers: HTMLElement[];
  slidingAllowed: boolean[];
  /** What the carousel's own wheel listener saw. */
  carouselWheels: WheelEvent[];
  show(props: { active: number | null; actionsAllowed?: boolean; rotation?: number }): void;
}

// Two photo slides; `active` null stands for a video slide.
function mount(actionsAllowed = true): Screen {
  const slidingAllowed: boolean[] = [];
  const carouselWheels: WheelEvent[] = [];
  let zoom: GalleryZoom | null = null;
  function Gallery({
    active,
    actionsAllowed,
    rotation = 0,
  }: {
    active: number | null;
    actionsAllowed: boolean;
    rotation?: number;
  }) {
    const first = useRef<HTMLDivElement>(null);
    const second = useRef<HTMLDivElement>(null);
    const video = useRef<HTMLDivElement>(null);
    zoom = useGalleryZoom({
      container: active === 0 ? first : active === 1 ? second : video,
      actionsAllowed,
      rotation,
      onSlidingAllowed: (allowed) => slidingAllowed.push(allowed),
    });
    const { onWheel, onDoubleClick, onPointerDown } = zoom.handlers;
    // As the gallery does: native listeners on the active photo's container.
    useEffect(() => {
      const element = (active === 0 ? first : active === 1 ? second : video).current;
      if (element === null) return;
      element.addEventListener("wheel", onWheel, { passive: false });
      element.addEventListener("dblclick", onDoubleClick);
      element.addEventListener("pointerdown", onPointerDown);
      return () => {
        element.removeEventListener("wheel", onWheel);
        element.removeEventListener("dblclick", onDoubleClick);
        element.removeEventListener("pointerdown", onPointerDown);
      };
    }, [active, onWheel, onDoubleClick, onPointerDown]);
    return (
      <div className="carousel" onWheel={(event) => carouselWheels.push(event.nativeEvent)}>
        <div className="zoom" ref={first}>
          <img alt="first" />
        </div>
        <div className="zoom" ref={second}>
          <img alt="second" />
        </div>
      </div>
    );
  }
  const rendered = render(<Gallery active={0} actionsAllowed={actionsAllowed} />);
  const containers = [...rendered.container.querySelectorAll<HTMLElement>(".zoom")];
  return {
    get zoom() {
      if (zoom === null) throw new Error("not rendered");
      return zoom;
    },
    containers,
    slidingAllowed,
    carouselWheels,
    show: ({ active, actionsAllowed: allowedNow = actionsAllowed, rotation }) =>
      rendered.rerender(<Gallery active={active} actionsAllowed={allowedNow} rotation={rotation} />),
  };
}

function key(zoom: GalleryZoom, key: string, code: string): { used: boolean; prevented: boolean } {
  const event = new KeyboardEvent("keydown", { key, code, ctrlKey: true, cancelable: true });
  let used = false;
  act(() => {
    used = zoom.handleKey(event);
  });
  return { used, prevented: event.defaultPrevented };
}

function fire(target: Element, event: Event): Event {
  act(() => {
    target.dispatchEvent(event);
  });
  return event;
}

/**
 * A wheel event at (40, 20) of the window; happy-dom's WheelEvent drops the
 * mouse fields, so they are set on it.
 */
function wheel(init: WheelEventInit): WheelEvent {
  const event = new WheelEvent("wheel", { ...init, bubbles: true, cancelable: true });
  const mouse = { ctrlKey: init.ctrlKey ?? false, metaKey: init.metaKey ?? false, clientX: 40, clientY: 20 };
  for (const [name, value] of Object.entries(mouse)) Object.defineProperty(event, name, { value });
  return event;
}

const photoOf = (container: HTMLElement): Element => container.querySelector("img") ?? container;

afterEach(cleanup);

describe("the zoom reaches the container", () => {
  it("a key step transforms the active container and stops the carousel until back at 1", () => {
    const screen = mount();
    const [first] = screen.containers;
    expect(key(screen.zoom, "=", "Equal")).toEqual({ used: true, prevented: true });
    expect(first?.style.transform).toBe("translate(0px, 0px) scale(1.25)");
    expect(first?.style.cursor).toBe("grab");
    key(screen.zoom, "+", "NumpadAdd");
    expect(screen.slidingAllowed).toEqual([false]);
    key(screen.zoom, "0", "Digit0");
    expect(first?.style.transform).toBe("");
    expect(first?.style.cursor).toBe("");
    expect(screen.slidingAllowed).toEqual([false, true]);
  });

  it("on a video slide the keys are left to the page", () => {
    const screen = mount();
    screen.show({ active: null });
    expect(key(screen.zoom, "=", "Equal")).toEqual({ used: false, prevented: false });
  });

  it("a reset after the slide changed clears the slide that was zoomed", () => {
    const screen = mount();
    const [first, second] = screen.containers;
    key(screen.zoom, "=", "Equal");
    screen.show({ active: 1 });
    act(() => screen.zoom.reset());
    expect(first?.style.transform).toBe("");
    expect(second?.style.transform).toBe("");
    expect(screen.zoom.isZoomed()).toBe(false);
    expect(screen.slidingAllowed).toEqual([false, true]);
  });
});

describe("Ctrl/Cmd + wheel", () => {
  it.each<[string, WheelEventInit, boolean]>([
    ["Ctrl + wheel down zooms in at the pointer", { deltaY: 100, ctrlKey: true }, true],
    ["Cmd + wheel down zooms in at the pointer", { deltaY: 100, metaKey: true }, true],
    ["a plain wheel is left to the carousel", { deltaY: 100 }, false],
  ])("%s", (_name, init, zooms) => {
    const screen = mount();
    const [first] = screen.containers;
    if (first === undefined) throw new Error("no slide");
    const event = fire(photoOf(first), wheel(init));
    expect(event.defaultPrevented).toBe(zooms);
    expect(screen.carouselWheels).toHaveLength(zooms ? 0 : 1);
    // The box is empty here: the pointer is 40, 20 from the container's centre.
    expect(first.style.transform).toBe(zooms ? "translate(-20px, -10px) scale(1.5)" : "");
  });
});

describe("double click", () => {
  it.each<[string, boolean, string]>([
    ["zooms a loaded photo to 3, animated", true, "translate(0px, 0px) scale(3)"],
    ["leaves a photo that has not loaded alone", false, ""],
  ])("%s", (_name, actionsAllowed, transform) => {
    const screen = mount(actionsAllowed);
    const [first] = screen.containers;
    if (first === undefined) throw new Error("no slide");
    fire(photoOf(first), new MouseEvent("dblclick", { bubbles: true }));
    expect(first.style.transform).toBe(transform);
    if (actionsAllowed) expect(first.style.transition).toBe("transform 0.3s ease");
  });

  it("while zoomed goes back to 1, animated, and lets the carousel slide", () => {
    const screen = mount();
    const [first] = screen.containers;
    if (first === undefined) throw new Error("no slide");
    key(screen.zoom, "=", "Equal");
    fire(photoOf(first), new MouseEvent("dblclick", { bubbles: true }));
    expect(first.style.transform).toBe("");
    expect(first.style.transition).toBe("transform 0.3s ease");
    expect(screen.slidingAllowed).toEqual([false, true]);
  });
});

describe("mouse pan", () => {
  const pointer = (type: string, x: number, y: number) =>
    new PointerEvent(type, { pointerId: 1, button: 0, clientX: x, clientY: y, bubbles: true, cancelable: true });

  it.each<[number, string]>([
    [1, "translate(50px, -25px) scale(1.25)"],
    [1.25, "translate(40px, -20px) scale(1.25)"],
  ])("at font scale %s follows the pointer while pressed, grabbing, and stops on release", (pageZoom, moved) => {
    const screen = mount();
    const [first] = screen.containers;
    if (first === undefined) throw new Error("no slide");
    document.body.style.setProperty("zoom", String(pageZoom));
    try {
      key(screen.zoom, "=", "Equal");
      fire(photoOf(first), pointer("pointerdown", 100, 100));
      expect(first.style.cursor).toBe("grabbing");
      fire(first, pointer("pointermove", 150, 75));
      expect(first.style.transform).toBe(moved);
      fire(first, pointer("pointerup", 150, 75));
      expect(first.style.cursor).toBe("grab");
      fire(first, pointer("pointermove", 300, 300));
      expect(first.style.transform).toBe(moved);
    } finally {
      document.body.style.removeProperty("zoom");
    }
  });

  it("a press at rest does not pan", () => {
    const screen = mount();
    const [first] = screen.containers;
    if (first === undefined) throw new Error("no slide");
    fire(photoOf(first), pointer("pointerdown", 100, 100));
    fire(first, pointer("pointermove", 130, 80));
    expect(first.style.transform).toBe("");
  });
});

describe("the pan clamp on the laid-out photo", () => {
  // happy-dom lays nothing out: the sizes a 1800 x 1000 photo in a 1000 x 800 slide has.
  function layOut(container: HTMLElement) {
    const photo = container.querySelector("img");
    if (photo === null) throw new Error("no photo");
    const sizes: [Element, Record<string, number>][] = [
      [container, { offsetWidth: 1000, offsetHeight: 800 }],
      [photo, { offsetWidth: 900, offsetHeight: 800, naturalWidth: 1800, naturalHeight: 1000 }],
    ];
    for (const [element, values] of sizes) {
      for (const [name, value] of Object.entries(values)) Object.defineProperty(element, name, { value });
    }
  }

  it("stops at the photo's edge and clamps again, sides swapped, when the photo turns", () => {
    const screen = mount();
    const [first] = screen.containers;
    if (first === undefined) throw new Error("no slide");
    layOut(first);
    act(() => screen.zoom.zoomTo(3, { x: 480, y: -300 }));
    expect(first.style.transform).toBe("translate(-850px, 350px) scale(3)");
    screen.show({ active: 0, rotation: 90 });
    expect(first.style.transform).toBe("translate(-250px, 350px) scale(3)");
  });
});
