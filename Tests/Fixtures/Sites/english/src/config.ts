// Settings of the theme, read by its layouts.
export const SITE = {
  title: 'Field Notes',
  description: 'Short notes from the garden.',
  author: 'Sam Taylor',
  lang: 'en-US',
  postsPerPage: 10,
};
