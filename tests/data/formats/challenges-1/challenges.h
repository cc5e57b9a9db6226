/* Challenges and the answers of a genuine key of Product G (product ID 4662), key slot 1: made by keravon licence table. Keep it secret: it is worth what its secrecy is. */
#define KERAVON_CHALLENGE_SLOT 1
#define KERAVON_CHALLENGE_COUNT 4
static const unsigned int keravon_challenges[4][4] = { /* challenge word 0, word 1, answer word 0, word 1 */
    {0xab774196u, 0x098a32f0u, 0xb1480e4du, 0xbbb1cb63u},
    {0xf6a852c4u, 0x47600e69u, 0x7cb81ec8u, 0x3f8582cau},
    {0x80243347u, 0x869a7f49u, 0xf452d10au, 0x7c4580b2u},
    {0x493b4b18u, 0x64a214c6u, 0x7ed8787eu, 0x4346d72eu},
};
