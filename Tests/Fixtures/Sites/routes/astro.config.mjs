// @ts-check
import { defineConfig } from 'astro/config';

export default defineConfig({
  site: 'https://www.Example.org',
  base: '/docs/',
  trailingSlash: 'always',
  i18n: {
    locales: ['de', 'en'],
    defaultLocale: 'de',
  },
});
