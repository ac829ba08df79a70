// What the other areas may use of the app shell: its context, stores and seams.
export * from "./appContext";
