// A value that survives JSON.stringify unchanged: what WebDriver script
// arguments and command arguments may be.
export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
