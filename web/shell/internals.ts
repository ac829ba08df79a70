// The command bridge that the shell injects into every page it serves from
// shell://localhost. Pages from anywhere else never get it, and a plain
// browser tab (tests, the development server in a browser) has none either.

/** Raw bytes the bridge can carry to a command. */
export type ShellBytes = ArrayBuffer | Uint8Array<ArrayBuffer> | Blob;

export interface ShellInternals {
  /** Runs a native or extension command; rejects with the error text. */
  invoke(cmd: string, args?: object): Promise<unknown>;
  /**
   * Runs a command whose input or answer is raw bytes (file contents, HTTP
   * bodies): `bytes` travel as they are, never as JSON lists of numbers.
   * Resolves with an ArrayBuffer when the command answers bytes, otherwise
   * with its JSON answer; rejects with the error text.
   */
  invokeBytes(cmd: string, args?: object, bytes?: ShellBytes): Promise<unknown>;
  /**
   * Runs a command that answers live data (a track's video frames):
   * resolves with the response body as it arrives; cancelling its reader
   * ends it. Rejects with the error text. Older shells lack it.
   */
  invokeStream?(cmd: string, args?: object): Promise<ReadableStream<Uint8Array>>;
  metadata: {
    currentWindow: {
      /** The label of the window this page runs in ("main", "fulltext", ...). */
      label: string;
    };
    /**
     * The base URL of the shell's loopback endpoint for local files, with
     * this run's secret ("http://127.0.0.1:<port>/<secret>/"); "" or absent
     * when there is none.
     */
    localFileBase?: string;
  };
  /**
   * Subscribes to an event sent to this window; resolves with the function
   * that unsubscribes.
   */
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __SHELL_INTERNALS__?: ShellInternals;
  }
}

/** The bridge, or undefined when the page does not run inside the shell. */
export function shellInternals(): ShellInternals | undefined {
  return typeof window === "undefined" ? undefined : window.__SHELL_INTERNALS__;
}
