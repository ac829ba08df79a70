// A screen whose code loads the first time it is drawn, so that a window
// holds only the screens it has shown. Nothing is drawn in its place while
// it loads (from the program's own files: a moment, once per run).
import { lazy, Suspense, type ComponentType } from "react";

export function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const Loaded = lazy(async () => ({ default: await load() }));
  function LazyScreen(props: P) {
    return (
      <Suspense fallback={null}>
        <Loaded {...props} />
      </Suspense>
    );
  }
  return LazyScreen;
}
