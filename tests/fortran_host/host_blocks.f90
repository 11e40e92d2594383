! The host's blocks and services, defined by a Fortran host under their exact C names, each block
! at the minimum size that tobrix_host gives (the store excepted, which the host sizes itself).
module host_blocks
  use, intrinsic :: iso_c_binding
  use tobrix_host
  implicit none
  integer(c_int64_t), bind(c, name="KEL_PLEX") :: plex(0:65535)
  integer(c_int64_t), bind(c, name="KEL_IPOFF1") :: ipoff1(0:tobrix_kel_ipoff1_min - 1)
  integer(c_int64_t), bind(c, name="KEL_IPOFF4") :: ipoff4(0:tobrix_kel_ipoff4_min - 1)
  integer(c_int64_t), bind(c, name="KEL_NCOMP") :: ncomp(0:tobrix_kel_ncomp_min - 1)
  integer(c_int64_t), bind(c, name="KEL_GLOBAL") :: global(0:tobrix_kel_global_min - 1)
  integer(c_int64_t), bind(c, name="KEL_RGLOB") :: rglob(0:tobrix_kel_rglob_min - 1)
  character(kind=c_char), bind(c, name="KEL_ERROUT") :: errout(tobrix_kel_errout_min)
  integer(c_int64_t), bind(c, name="KEL_ERRTWO") :: errtwo(0:tobrix_kel_errtwo_min - 1)
  integer(c_int64_t), bind(c, name="KEL_DBGOUT") :: dbgout(0:tobrix_kel_dbgout_min - 1)
  integer(c_int64_t), bind(c, name="WUXA_PPSCLR") :: ppsclr(0:tobrix_wuxa_ppsclr_min - 1)
  integer(c_int64_t), bind(c, name="HOLVEN_MSDIEL") :: msdiel(0:tobrix_holven_msdiel_min - 1)
  integer(c_int64_t), bind(c, name="HOLVEN_FRENE") :: frene(0:tobrix_holven_frene_min - 1)

  ! What the host saw: gate questions (the last one's identifier, class and number), printed
  ! lines, and each model-05 set-up call (its mode, N and the first word of each section).
  integer :: gate_calls = 0, printed_lines = 0, gm05_calls = 0
  character(len=16) :: gate_ident = ''
  integer(c_int64_t) :: gate_class = 0, gate_number = 0
  character(len=80) :: printed(30)
  integer(c_int64_t) :: gm05_mode(8), gm05_n(8)
  real(c_double) :: gm05_first(3, 8)

contains

  integer(c_int64_t) function kel_irrchk(ident, cls, num, glob10, glob7, c0, c1, c2) &
      bind(c, name="KEL_IRRCHK")
    integer(c_int64_t), intent(in) :: ident(2), cls, num, glob10, glob7, c0, c1, c2
    gate_calls = gate_calls + 1
    gate_ident = transfer(ident, gate_ident)
    gate_class = cls
    gate_number = num
    kel_irrchk = 1
  end function

  subroutine kel_errprt(nlines) bind(c, name="KEL_ERRPRT")
    integer(c_int64_t), intent(in) :: nlines
    integer :: line, col
    do line = 1, int(nlines)
      printed_lines = printed_lines + 1
      do col = 1, 80
        printed(printed_lines)(col:col) = errout((line - 1) * 80 + col)
      end do
      print '(a)', trim(printed(printed_lines))
    end do
  end subroutine

  subroutine qandu_gm05bb(mode, n, charge, three, one) bind(c, name="QANDU_GM05BB")
    integer(c_int64_t), intent(in) :: mode, n
    real(c_double), intent(in) :: charge(*), three(*), one(*)
    gm05_calls = gm05_calls + 1
    if (gm05_calls > size(gm05_mode)) return
    gm05_mode(gm05_calls) = mode
    gm05_n(gm05_calls) = n
    gm05_first(:, gm05_calls) = [charge(1), three(1), one(1)]
  end subroutine

  ! Real values live in the integer store word for word.
  subroutine put(word, value)
    integer(c_int64_t), intent(in) :: word
    real(c_double), intent(in) :: value
    plex(word) = transfer(value, 0_c_int64_t)
  end subroutine

  real(c_double) function get(word)
    integer(c_int64_t), intent(in) :: word
    get = transfer(plex(word), 0.0_c_double)
  end function

end module host_blocks
